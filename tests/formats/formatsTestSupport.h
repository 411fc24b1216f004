// Helpers of the format tests: a scratch folder, event lists, reading a
// whole recording back, and writing one in any output format.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "formats/EventWriter.h"
#include "formats/openRecording.h"
#include "orvane/driver.h"

// Comparison and printing of events for the tests (found by argument lookup).
namespace orvane {
inline bool operator==(const Event2D& a, const Event2D& b)
{
    return a.x == b.x && a.y == b.y && (a.polarity != 0) == (b.polarity != 0) && a.timestamp == b.timestamp;
}
inline std::ostream& operator<<(std::ostream& os, const Event2D& e)
{
    return os << "{" << e.x << ", " << e.y << ", " << int(e.polarity) << ", " << e.timestamp << "}";
}
}  // namespace orvane

namespace formats_test {

using orvane::Event2D;
using orvane::formats::OutputFormat;

// A folder removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir()
    {
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("orvane-formats-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string folder() const { return dir.string(); }

private:
    std::filesystem::path dir;
};

// A recording of n events in time order from `start`: several events share
// a time now and then, coordinates within width x height.
inline std::vector<Event2D> makeEvents(size_t n, uint64_t start = 1000, uint16_t width = 640,
                                       uint16_t height = 480, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::vector<Event2D> events;
    events.reserve(n);
    uint64_t t = start;
    for (size_t i = 0; i < n; ++i) {
        if (rng() % 3) t += rng() % 40;
        events.emplace_back(uint16_t(rng() % width), uint16_t(rng() % height), uint8_t(rng() % 2), t);
    }
    return events;
}

// Every event of the reader, read from its position with readNextEvents.
inline std::vector<Event2D> readAll(orvane::DvsFileReader& reader)
{
    std::vector<Event2D> all;
    while (auto some = reader.readNextEvents(10007)) all.insert(all.end(), some->begin(), some->end());
    return all;
}

// Every event of the reader through slices of that length, from its position.
inline std::vector<Event2D> readAllSlices(orvane::DvsFileReader& reader, uint64_t sliceUs)
{
    std::vector<Event2D> all;
    while (auto slice = reader.readNextSlice(sliceUs)) all.insert(all.end(), slice->begin(), slice->end());
    return all;
}

// Writes the events in the format; fails the test when it cannot.
inline void writeAs(const std::string& path, OutputFormat format, const std::vector<Event2D>& events,
                    uint16_t width = 640, uint16_t height = 480,
                    orvane::formats::Aedat4Compression compression = orvane::formats::Aedat4Compression::Lz4)
{
    orvane::formats::WriterOptions o;
    o.width = width;
    o.height = height;
    o.compression = compression;
    std::string error;
    ASSERT_TRUE(orvane::formats::writeRecording(path, format, events, o, &error)) << error;
}

inline const char* extensionOf(OutputFormat f)
{
    switch (f) {
        case OutputFormat::RawEvt3:
            return ".raw";
        case OutputFormat::Aedat4:
            return ".aedat4";
        case OutputFormat::Dat:
            return ".dat";
        case OutputFormat::Hdf5:
            return ".h5";
        case OutputFormat::Npy:
            return ".npy";
        case OutputFormat::Csv:
            return ".csv";
    }
    return "";
}

inline std::string fileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

const OutputFormat kAllOutputs[] = {OutputFormat::RawEvt3, OutputFormat::Aedat4, OutputFormat::Dat,
                                    OutputFormat::Hdf5,    OutputFormat::Npy,    OutputFormat::Csv};

inline std::string formatTestName(OutputFormat f)
{
    switch (f) {
        case OutputFormat::RawEvt3:
            return "Raw";
        case OutputFormat::Aedat4:
            return "Aedat4";
        case OutputFormat::Dat:
            return "Dat";
        case OutputFormat::Hdf5:
            return "Hdf5";
        case OutputFormat::Npy:
            return "Npy";
        case OutputFormat::Csv:
            return "Csv";
    }
    return "Unknown";
}

}  // namespace formats_test
