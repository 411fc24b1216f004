// Files larger than 4 GiB: loadFile, seekTime, readNextSlice,
// readNextEvents and the index cache work with offsets beyond 32 bits. The
// file is sparse (a header, a few words at the start, words just before
// and across the 4 GiB mark and after it, holes elsewhere), so it costs no
// disk. Holes read as zero words: ADDR_Y 0, not events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "index_cache_env.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winioctl.h>
#endif

using namespace orvane_test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t k4GiB = uint64_t(1) << 32;

// An empty file whose unwritten ranges take no disk (NTFS needs to be told).
void createSparse(const std::string& path)
{
    writeBytes(path, "");
#if defined(_WIN32)
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    EXPECT_TRUE(DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr));
    CloseHandle(h);
#endif
}

void writeAt(const std::string& path, uint64_t at, const std::string& bytes)
{
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(f.good());
}

std::vector<Event2D> all(const std::shared_ptr<std::vector<Event2D>>& v)
{
    return v ? *v : std::vector<Event2D>{};
}

class LargeOffsets : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path("sparse.raw");
        const std::string header = orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720);
        headerBytes = header.size();
        createSparse(path);
        // Two events at 5 and one at 100 at the start (the slice of the first two ends there).
        writeAt(path, 0,
                header + words16({0x8000, 0x6005, 0x0001, 0x2800 | 10, 0x2000 | 11, 0x6064, 0x2800 | 12}));
        early = {{10, 1, 1, 5}, {11, 1, 0, 5}, {12, 1, 1, 100}};
        // 64 events at 4196 in words from 64 bytes before the 4 GiB file offset to 68 after it.
        std::string across = words16({0x8001, 0x6064, 0x0002});
        for (uint16_t x = 0; x < 64; ++x) {
            across += words16({uint16_t(0x2000 | x)});
            middle.push_back({x, 2, 0, 4196});
        }
        const uint64_t acrossAt = (k4GiB - 64 - headerBytes) & ~uint64_t(1);  // a data offset
        writeAt(path, headerBytes + acrossAt, across);
        ASSERT_GT(headerBytes + acrossAt + across.size(), k4GiB);
        // Three events at 8199 after the mark, the last words of the file.
        writeAt(path, headerBytes + k4GiB + (1 << 20),
                words16({0x8002, 0x6007, 0x0003, 0x2800 | 100, 0x2800 | 101, 0x2800 | 102}));
        late = {{100, 3, 1, 8199}, {101, 3, 1, 8199}, {102, 3, 1, 8199}};
    }

    // Everything a reader promises about this file.
    void check(orvane::DvsFileReader& reader)
    {
        reader.loadFile();
        EXPECT_EQ(reader.getDataSize(), fs::file_size(path) - headerBytes);
        EXPECT_EQ(reader.getEventCount(), early.size() + middle.size() + late.size());
        uint64_t first = 0, last = 0;
        reader.getStartTimestamp(first);
        reader.getEndTimestamp(last);
        EXPECT_EQ(first, 5u);
        EXPECT_EQ(last, 8199u);

        EXPECT_TRUE(sameEvents(all(reader.readNextSlice(10)), {early[0], early[1]}));  // [5, 15)
        ASSERT_TRUE(reader.seekTime(4196));
        EXPECT_TRUE(sameEvents(all(reader.readNextSlice(1)), middle));
        ASSERT_TRUE(reader.seekTime(6000));
        EXPECT_TRUE(sameEvents(all(reader.readNextSlice(3000)), late));
        EXPECT_EQ(reader.readNextSlice(10), nullptr);
        // Event by event from the words across the mark to the end.
        ASSERT_TRUE(reader.seekTime(4000));
        std::vector<Event2D> expected = middle;
        expected.insert(expected.end(), late.begin(), late.end());
        EXPECT_TRUE(sameEvents(all(reader.readNextEvents(1000)), expected));
        EXPECT_FALSE(reader.seekTime(8200));
    }

    ScratchDir dir;
    std::string path;
    uint64_t headerBytes = 0;
    std::vector<Event2D> early, middle, late;
};

TEST_F(LargeOffsets, ScannedAndCachedIndexesReachBeyond4GiB)
{
    IndexCacheEnv env(dir.path("cache"));
    auto scanned = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(scanned, nullptr);
    check(*scanned);
    ASSERT_EQ(cacheEntries(dir.path("cache")).size(), 1u);
    auto cached = orvane::DvsFileReader::createFileReader(path);  // the index from the cache
    ASSERT_NE(cached, nullptr);
    check(*cached);
}

}  // namespace
