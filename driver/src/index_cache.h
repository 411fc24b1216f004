// The index cache: what loadFile finds in a file (times, count, index) is
// kept in the user's cache directory, so that the next open of the same,
// unchanged file reads it instead of passing over the data again.
//
// An entry is one file per recording, named after its absolute path. It
// holds a key (absolute path, size, modification time, a checksum of the
// header and of the first and last 64 KB) and the reader's index, closed
// by a checksum of everything before it. An entry whose key differs, or
// that is truncated or corrupt, is ignored (and replaced after the scan).
// Writes go to a temporary file that is then renamed; the folder is kept
// under 100 MB by removing the entries used least recently. Any failure
// (no home, read-only disk) leaves the cache out and changes nothing else.
//
// Environment: ORVANE_INDEX_CACHE=0 turns the cache off;
// ORVANE_INDEX_CACHE_DIR=<dir> puts it elsewhere. The default folder is
// the platform's cache location: %LOCALAPPDATA%\OrvaneView\cache\index on
// Windows, ~/Library/Caches/OrvaneView/index on macOS, and
// $XDG_CACHE_HOME/OrvaneView/index (else ~/.cache/OrvaneView/index) elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::detail {

class FileSource;

// The folder of the cache; empty when the cache is off or no folder is known.
std::string indexCacheDir();

// Files with less data than this are not cached: their scan is quick anyway.
extern uint64_t indexCacheMinBytes;

constexpr uint64_t kIndexCacheMaxBytes = uint64_t(100) << 20;  // the whole folder

// Appends little-endian numbers to an entry's payload, and reads them back
// with bounds checks.
struct CacheWriter {
    std::string bytes;
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i) bytes.push_back(char((v >> (8 * i)) & 0xFF));
    }
};

struct CacheReader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint64_t u64()
    {
        if (end - p < 8) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
        p += 8;
        return v;
    }
    // Reads a value no larger than max.
    template <class T>
    bool read(T& out, uint64_t max)
    {
        const uint64_t v = u64();
        if (!ok || v > max) return ok = false;
        out = T(v);
        return true;
    }
    bool atEnd() const { return ok && p == end; }
};

class IndexCache {
public:
    // Prepares the key of the file at path (open in `file`, data from
    // dataOffset) for an index of the given kind (encoding, layout). False
    // when the cache is off or the key cannot be made.
    bool prepare(const std::string& path, FileSource& file, uint64_t dataOffset, const std::string& kind);

    // The payload of a matching entry; false when there is none (or it is
    // truncated, corrupt or for another version of the file).
    bool load(std::string& payload);
    // Stores the payload for the key (atomically; failures are ignored).
    void store(const std::string& payload);

    // An entry file's bytes for a key and a payload, and the check that
    // gives the payload back (both also used by the fuzzer).
    static std::string encodeEntry(const std::string& key, const std::string& payload);
    static bool decodeEntry(const std::string& entry, const std::string& key, std::string& payload);

    const std::string& key() const { return keyBytes; }
    const std::string& entryPath() const { return entry; }

private:
    std::string dir;
    std::string entry;     // path of the entry file
    std::string keyBytes;  // the key as stored
};

uint64_t fnv1a64(const void* data, size_t size, uint64_t hash = 0xCBF29CE484222325ull);

}  // namespace orvane::detail
