// Small helpers for the driver tests: a scratch directory, raw files built
// from hand-written words, and reading a whole file back.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
// The process id goes into scratch directory names, so test processes running at the same time do
// not share a directory.
#define ORVANE_TEST_PID _getpid()
#else
#include <unistd.h>
#define ORVANE_TEST_PID ::getpid()
#endif

#include "orvane/driver.h"

namespace orvane_test {

using orvane::Event2D;

// A directory removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir()
    {
        // The static counter keeps the ScratchDir objects of one process apart: pid 1234 gives
        // orvane-driver-test-1234-0, then -1, and so on.
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("orvane-driver-test-" + std::to_string(ORVANE_TEST_PID) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir()
    {
        // The error_code overload keeps the destructor from throwing when removal fails; a failure
        // leaves the directory behind.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
};

// The names in a folder, sorted.
inline std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before tests compare them.
    std::sort(names.begin(), names.end());
    return names;
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    // trunc drops anything the file held before, and binary writes the bytes unchanged.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Each word is written low byte first, so 0x8001 becomes the bytes 01 80.
inline std::string words16(std::initializer_list<uint16_t> ws)
{
    std::string s;
    for (uint16_t w : ws) {
        s.push_back(char(w & 0xFF));
        s.push_back(char(w >> 8));
    }
    return s;
}

// Four bytes per word, low byte first: 0x12345678 becomes 78 56 34 12.
inline std::string words32(std::initializer_list<uint32_t> ws)
{
    std::string s;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; ++i) s.push_back(char((w >> (8 * i)) & 0xFF));
    return s;
}

// EVT 2.1 words given as {head, mask}; legacy puts the head first.
inline std::string words64(std::initializer_list<std::pair<uint32_t, uint32_t>> ws, bool legacy)
{
    std::string s;
    for (const auto& w : ws) {
        // Without legacy the mask is written before the head; each 32-bit half is still low byte
        // first.
        const uint32_t first = legacy ? w.first : w.second;
        const uint32_t second = legacy ? w.second : w.first;
        for (int i = 0; i < 4; ++i) s.push_back(char((first >> (8 * i)) & 0xFF));
        for (int i = 0; i < 4; ++i) s.push_back(char((second >> (8 * i)) & 0xFF));
    }
    return s;
}

// Each header declares a 1280x720 sensor; a test file is a header followed by words from the
// helpers above.
inline const char* kEvt3Header = "% evt 3.0\n% format EVT3;height=720;width=1280\n% end\n";
inline const char* kEvt2Header = "% evt 2.0\n% format EVT2;height=720;width=1280\n% end\n";
inline const char* kEvt21Header = "% evt 2.1\n% format EVT21;height=720;width=1280\n% end\n";
inline const char* kEvt21LegacyHeader =
    "% evt 2.1\n% format EVT21;endianness=legacy;height=720;width=1280\n% end\n";

// Every event of the file, read through slices.
inline std::vector<Event2D> readAll(orvane::DvsFileReader& reader, uint64_t sliceUs = uint64_t(1) << 40)
{
    std::vector<Event2D> all;
    // loadFile runs before the first readNextSlice. The default slice of 2^40 µs is long enough
    // that one slice usually holds the whole file.
    reader.loadFile();
    while (auto slice = reader.readNextSlice(sliceUs)) all.insert(all.end(), slice->begin(), slice->end());
    return all;
}

inline std::vector<Event2D> readFile(const std::string& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    // A file that cannot be opened adds a nonfatal failure and returns no events, so the caller's
    // own comparison still runs.
    if (!reader) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    return readAll(*reader);
}

inline bool sameEvent(const Event2D& a, const Event2D& b)
{
    // Polarity counts only as zero or non-zero, so any non-zero value matches 1.
    return a.x == b.x && a.y == b.y && (a.polarity != 0) == (b.polarity != 0) && a.timestamp == b.timestamp;
}

inline std::string show(const Event2D& e)
{
    return "(" + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(int(e.polarity)) +
           "," + std::to_string(e.timestamp) + ")";
}

// Compares event lists and names the first difference.
inline ::testing::AssertionResult sameEvents(const std::vector<Event2D>& actual,
                                             const std::vector<Event2D>& expected)
{
    // The shared prefix is checked first, so the first differing event is reported before any
    // difference in length.
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (!sameEvent(actual[i], expected[i]))
            return ::testing::AssertionFailure()
                   << "event " << i << ": got " << show(actual[i]) << ", expected " << show(expected[i]);
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "got " << actual.size() << " events, expected " << expected.size();
    return ::testing::AssertionSuccess();
}

}  // namespace orvane_test
