// Fuzzes the index cache reader: entries for a fixed recording whose
// payload (or whole bytes) the fuzzer chooses, then loadFile, seeks and
// slices on the reader that takes them. An entry with a right checksum is
// trusted, so only safety is checked here (sanitizers, no hang); what a
// valid-looking but wrong index could claim is bounded by the checks of
// the reader.
//
// Input: first byte 0 -> the rest is a whole entry file; 1 -> the rest is
// the payload; otherwise the rest is patches (2-byte offset, 8-byte value)
// applied to the payload of the recording's true index.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_source.h"
#include "index_cache.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"

namespace {

struct Setup {
    std::string raw, cacheDir;
    orvane::detail::IndexCache cache;
    std::string truePayload;

    Setup()
    {
        const std::string base = "/dev/shm/orvane-cache-fuzz-" + std::to_string(getpid());
        raw = base + ".raw";
        cacheDir = base + "-cache";
        setenv("ORVANE_INDEX_CACHE_DIR", cacheDir.c_str(), 1);
        unsetenv("ORVANE_INDEX_CACHE");
        orvane::detail::indexCacheMinBytes = 0;
        // Events at the start and the end of 5 MB of words (three index
        // entries); zero words (ADDR_Y 0) between them keep each pass quick.
        std::vector<orvane::Event2D> events;
        for (uint32_t i = 0; i < 3000; ++i)
            events.emplace_back(uint16_t(i % 1280), uint16_t((i / 7) % 720), uint8_t(i & 1), 1000 + i / 3);
        std::string words = orvane::encodeRawEvents(events, orvane::RawEncoding::Evt3);
        words.resize(size_t(5) << 20, '\0');
        for (auto& e : events) e.timestamp += 5000000;
        words += orvane::encodeRawEvents(events, orvane::RawEncoding::Evt3);
        std::ofstream(raw, std::ios::binary)
            << orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720) << words;
        orvane::DvsFileReader::createFileReader(raw)->loadFile();  // writes the true entry
        orvane::detail::FileSource file;
        file.open(raw);
        const std::string headerEnd = "% end\n";
        std::ifstream f(raw, std::ios::binary);
        std::string head(4096, '\0');
        f.read(&head[0], 4096);
        const size_t dataOffset = head.find(headerEnd) + headerEnd.size();
        cache.prepare(raw, file, dataOffset, "raw-index-1;EVT3;stride=2097152");
        std::ifstream e(cache.entryPath(), std::ios::binary);
        const std::string entry((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
        if (!orvane::detail::IndexCache::decodeEntry(entry, cache.key(), truePayload)) std::abort();
    }
};

void exercise(const std::string& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) return;
    reader->loadFile();
    uint64_t first = 0, last = 0;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    for (int i = 0; i < 20; ++i)
        if (!reader->readNextSlice(100000)) break;
    const uint64_t targets[] = {0, first, last, first + (last - first) / 2, last + 1};
    for (uint64_t t : targets) {
        reader->seekTime(t);
        reader->readNextSlice(33333);
        reader->readNextEvents(7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0) return 0;
    std::string entry;
    if (data[0] == 0) {
        entry.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        std::string payload;
        if (data[0] == 1) {
            payload.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        } else {
            payload = setup.truePayload;
            for (size_t i = 1; i + 10 <= size; i += 10) {
                const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % (payload.size() + 1);
                payload.replace(at, std::min<size_t>(8, payload.size() - at),
                                reinterpret_cast<const char*>(data + i + 2), 8);
            }
        }
        entry = orvane::detail::IndexCache::encodeEntry(setup.cache.key(), payload);
    }
    {
        std::ofstream f(setup.cache.entryPath(), std::ios::binary | std::ios::trunc);
        f.write(entry.data(), std::streamsize(entry.size()));
    }
    exercise(setup.raw);
    return 0;
}
