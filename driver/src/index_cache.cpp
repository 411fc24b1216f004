/*
 * Keeps an opaque payload for each raw file in a cache folder on disk. prepare must run first: it
 * skips small data, locates the folder, and builds a key from the kind, the absolute path, size,
 * modification time and an FNV-1a hash of the header plus 64 KB of data and of the file's last 64
 * KB. The entry's name hashes the path alone, so a changed file replaces its old entry. load reads
 * the entry and checks it against the key. store writes the entry and then trims the folder. An
 * entry holds the magic, the key and payload each after its length, and a trailing hash of
 * everything before the hash.
 */
#include "index_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "file_source.h"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace orvane::detail {

// Files whose data after dataOffset is smaller than this (8 MiB) are not cached; it is a variable
// and not a constant.
uint64_t indexCacheMinBytes = uint64_t(8) << 20;

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'I', 'D', 'X', '0', '1'};
constexpr size_t kEdgeBytes = size_t(64) << 10;  // checksummed at each end of the file
const char* const kEntrySuffix = ".idx";

// An environment variable as a path; empty when unset.
fs::path envPath(const char* name)
{
#if defined(_WIN32)
    // Widens the name byte by byte, then copies the value _wdupenv_s allocated into a path before
    // freeing it.
    std::wstring wide(name, name + std::strlen(name));
    wchar_t* value = nullptr;
    size_t length = 0;
    if (_wdupenv_s(&value, &length, wide.c_str()) != 0 || !value) return {};
    fs::path p(value);
    std::free(value);
    return p;
#else
    const char* value = std::getenv(name);
    return value ? fs::path(value) : fs::path();
#endif
}

bool cacheTurnedOff()
{
    const std::string v = envPath("ORVANE_INDEX_CACHE").string();
    // Only these four exact values turn the cache off; unset or any other value leaves it on.
    return v == "0" || v == "off" || v == "false" || v == "no";
}

fs::path defaultCacheDir()
{
#if defined(_WIN32)
    const fs::path base = envPath("LOCALAPPDATA");
    // A missing or relative base gives an empty path, which indexCacheDir's callers take as no
    // cache.
    if (base.empty() || !base.is_absolute()) return {};
    return base / "OrvaneView" / "cache" / "index";
#elif defined(__APPLE__)
    const fs::path home = envPath("HOME");
    if (home.empty() || !home.is_absolute()) return {};
    return home / "Library" / "Caches" / "OrvaneView" / "index";
#else
    fs::path base = envPath("XDG_CACHE_HOME");
    if (base.empty() || !base.is_absolute()) {
        const fs::path home = envPath("HOME");
        if (home.empty() || !home.is_absolute()) return {};
        base = home / ".cache";
    }
    return base / "OrvaneView" / "index";
#endif
}

void putString(CacheWriter& w, const std::string& s)
{
    // The length goes before the bytes so that decodeEntry can split the key from the payload.
    w.u64(s.size());
    w.bytes += s;
}

std::string hex(uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fixed width, lowercase: 255 becomes "00000000000000ff".
    for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
    return s;
}

// Keeps the folder under the limit by removing the entries used least recently.
void trimFolder(const fs::path& dir)
{
    struct Entry {
        fs::file_time_type time;
        uint64_t size;
        fs::path path;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code ec;
    // An error from the iterator ends the scan; an error on one file only skips that file.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e) || it->path().extension() != kEntrySuffix) continue;
        const uint64_t size = it->file_size(e);
        if (e) continue;
        const fs::file_time_type time = it->last_write_time(e);
        if (e) continue;
        entries.push_back({time, size, it->path()});
        total += size;
    }
    if (total <= kIndexCacheMaxBytes) return;
    // Oldest write times come first; load touches entries it uses, so these sort last and are
    // removed last.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const Entry& e : entries) {
        if (total <= kIndexCacheMaxBytes) break;
        std::error_code r;
        if (fs::remove(e.path, r)) total -= e.size;
    }
}

}  // namespace

uint64_t fnv1a64(const void* data, size_t size, uint64_t hash)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // FNV-1a: XOR in each byte, then multiply by the 64-bit FNV prime. Passing a previous result
    // as hash continues the hash over more bytes, as prepare does.
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}

std::string indexCacheDir()
{
    if (cacheTurnedOff()) return {};
    const fs::path dir = envPath("ORVANE_INDEX_CACHE_DIR");
    // An explicit folder overrides the default but not the off switch, which is checked first.
    if (!dir.empty()) return dir.string();
    return defaultCacheDir().string();
}

bool IndexCache::prepare(const std::string& path, FileSource& file, uint64_t dataOffset,
                         const std::string& kind)
{
    dir.clear();
    // The min keeps the subtraction from wrapping when dataOffset lies past the end of the file.
    if (file.size() - std::min(file.size(), dataOffset) < indexCacheMinBytes) return false;
    const std::string d = indexCacheDir();
    if (d.empty()) return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return false;
    const fs::file_time_type modified = fs::last_write_time(absolute, ec);
    if (ec) return false;

    // The header and the first and last 64 KB of the file.
    uint64_t content = fnv1a64(nullptr, 0);
    const uint64_t size = file.size();
    const uint64_t firstEnd = std::min(size, dataOffset + kEdgeBytes);
    for (uint64_t at = 0; at < firstEnd;) {
        // Read in pieces because read() accepts at most kBufferBytes at once.
        const size_t n = size_t(std::min<uint64_t>(firstEnd - at, FileSource::kBufferBytes));
        const uint8_t* bytes = file.read(at, n);
        if (!bytes) return false;
        content = fnv1a64(bytes, n, content);
        at += n;
    }
    // On a small file the last range overlaps the first, and those bytes are hashed twice.
    const uint64_t lastStart = size - std::min<uint64_t>(size, kEdgeBytes);
    const uint8_t* last = file.read(lastStart, size_t(size - lastStart));
    if (!last) return false;
    content = fnv1a64(last, size_t(size - lastStart), content);

    CacheWriter key;
    putString(key, kind);
    putString(key, absolute.string());
    key.u64(size);
    // The raw tick count of the modification time, so a touched but unchanged file misses the
    // cache.
    key.u64(uint64_t(int64_t(modified.time_since_epoch().count())));
    key.u64(content);
    keyBytes = std::move(key.bytes);
    dir = d;
    entry = (fs::path(d) / (hex(fnv1a64(absolute.string().data(), absolute.string().size())) + kEntrySuffix))
                .string();
    return true;
}

std::string IndexCache::encodeEntry(const std::string& key, const std::string& payload)
{
    CacheWriter w;
    w.bytes.assign(kMagic, sizeof kMagic);
    putString(w, key);
    putString(w, payload);
    w.u64(fnv1a64(w.bytes.data(), w.bytes.size()));
    return std::move(w.bytes);
}

bool IndexCache::decodeEntry(const std::string& bytes, const std::string& key, std::string& payload)
{
    // The smallest entry is the magic, two length fields and the trailing hash.
    if (bytes.size() < sizeof kMagic + 3 * 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return false;
    const size_t checked = bytes.size() - 8;
    CacheReader tail{reinterpret_cast<const uint8_t*>(bytes.data()) + checked,
                     reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()};
    // The hash is checked before parsing, so the lengths read after it come from bytes whose hash
    // matched.
    if (tail.u64() != fnv1a64(bytes.data(), checked)) return false;
    CacheReader r{reinterpret_cast<const uint8_t*>(bytes.data()) + sizeof kMagic,
                  reinterpret_cast<const uint8_t*>(bytes.data()) + checked};
    const uint64_t keyLength = r.u64();
    // The lengths are compared before memcmp so that the comparison stays inside the buffer.
    if (!r.ok || keyLength != key.size() || uint64_t(r.end - r.p) < keyLength) return false;
    if (std::memcmp(r.p, key.data(), key.size()) != 0) return false;
    r.p += keyLength;
    const uint64_t payloadLength = r.u64();
    // The payload must fill exactly the rest of the checked bytes.
    if (!r.ok || payloadLength != uint64_t(r.end - r.p)) return false;
    payload.assign(reinterpret_cast<const char*>(r.p), size_t(payloadLength));
    return true;
}

bool IndexCache::load(std::string& payload)
{
    if (dir.empty()) return false;
    std::error_code ec;
    const uint64_t size = fs::file_size(entry, ec);
    // The size is bounded before the string is allocated.
    if (ec || size > kIndexCacheMaxBytes) return false;
    std::ifstream f(entry, std::ios::binary);
    if (!f) return false;
    std::string bytes(size_t(size), '\0');
    if (!f.read(&bytes[0], std::streamsize(size))) return false;
    if (!decodeEntry(bytes, keyBytes, payload)) return false;
    fs::last_write_time(entry, fs::file_time_type::clock::now(), ec);  // used now: kept longest
    return true;
}

void IndexCache::store(const std::string& payload)
{
    if (dir.empty()) return;
    // The process id and this counter make the temporary names differ across processes and
    // threads.
    static std::atomic<unsigned> counter{0};
#if defined(_WIN32)
    const int pid = _getpid();
#else
    const int pid = int(::getpid());
#endif
    const std::string bytes = encodeEntry(keyBytes, payload);
    // An entry larger than the whole cache limit is never written.
    if (bytes.size() > kIndexCacheMaxBytes) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string tmp = entry + ".tmp-" + std::to_string(pid) + "-" + std::to_string(counter++);
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return;
        f.write(bytes.data(), std::streamsize(bytes.size()));
        f.close();
        if (!f) {
            fs::remove(tmp, ec);
            return;
        }
    }
    // The entry is written under a temporary name and renamed over the old one, so the entry path
    // never holds a partly written file.
    fs::rename(tmp, entry, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return;
    }
    // Trimming runs after every store, so the new entry counts toward the total and, being newest,
    // is removed last.
    trimFolder(dir);
}

}  // namespace orvane::detail
