// Independent writers and readers: files written by NumPy and h5py (Debian's
// python3-numpy and python3-h5py) read here give the events those libraries
// stored, and AEDAT 4 files written here decode with python-lz4 and a
// FlatBuffers walk by hand to the same events (python_fixtures.py). Skipped
// where the Python modules are not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

const std::string kPython = ORVANE_TEST_PYTHON;
const std::string kScript = ORVANE_PYTHON_FIXTURES;

bool pythonModulesPresent()
{
    const std::string probe = kPython + " -c 'import numpy, h5py, lz4.frame' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

std::vector<Event2D> expectedEvents(const std::string& path)
{
    std::vector<Event2D> events;
    std::ifstream f(path);
    uint64_t t = 0;
    unsigned x = 0, y = 0, p = 0;
    while (f >> t >> x >> y >> p) events.emplace_back(uint16_t(x), uint16_t(y), uint8_t(p), t);
    return events;
}

TEST(PythonWriters, NumpyAndH5pyFilesReadBackTheirEvents)
{
    if (!pythonModulesPresent()) GTEST_SKIP() << "python3 with numpy, h5py and lz4 is not installed";
    ScratchDir dir;
    ASSERT_EQ(std::system((kPython + " " + kScript + " write " + dir.folder()).c_str()), 0);
    size_t files = 0;
    for (const char* name : {"padded16.npy", "packed13.npy", "bigendian.npy", "matrix.npy", "columns.h5",
                             "seconds.h5", "matrix.h5", "compound.h5"}) {
        SCOPED_TRACE(name);
        const auto expected = expectedEvents(dir.path(name) + ".expected");
        ASSERT_EQ(expected.size(), 2000u);
        auto opened = openRecording(dir.path(name));
        ASSERT_TRUE(opened.reader) << opened.error;
        EXPECT_EQ(readAll(*opened.reader), expected);
        // A seek through the file's own index where it has one.
        ASSERT_TRUE(opened.reader->seekTime(expected[1500].timestamp));
        auto some = opened.reader->readNextEvents(1);
        ASSERT_TRUE(some);
        EXPECT_EQ((*some)[0].timestamp, expected[1500].timestamp);
        ++files;
    }
    EXPECT_EQ(files, 8u);
}

TEST(PythonReaders, Aedat4FilesDecodeWithPythonLz4)
{
    if (!pythonModulesPresent()) GTEST_SKIP() << "python3 with numpy, h5py and lz4 is not installed";
    using C = orvane::formats::Aedat4Compression;
    ScratchDir dir;
    const auto events = makeEvents(40000, 1700000000000000);
    for (C c : {C::Lz4, C::Lz4High, C::None}) {
        const std::string path = dir.path("w.aedat4");
        writeAs(path, OutputFormat::Aedat4, events, 640, 480, c);
        const std::string out = dir.path("decoded.txt");
        ASSERT_EQ(std::system((kPython + " " + kScript + " decode-aedat4 " + path + " " + out).c_str()), 0);
        EXPECT_EQ(expectedEvents(out), events) << orvane::formats::aedat4CompressionName(c);
    }
}

}  // namespace
