// Conversions: any format to any other and back gives the same events
// (times, coordinates, polarities, order within equal times), including
// wall-clock times of microseconds since 1970; the geometry goes along where
// both formats have a place for it.
#include <gtest/gtest.h>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

using Pair = std::tuple<OutputFormat, OutputFormat>;

class RoundTrip : public ::testing::TestWithParam<Pair> {
protected:
    // Reads the recording back and writes it in the format at path.
    static void convert(const std::string& from, const std::string& to, OutputFormat format)
    {
        auto opened = openRecording(from);
        ASSERT_TRUE(opened.reader) << opened.error;
        auto& r = *opened.reader;
        orvane::formats::WriterOptions o;
        o.width = r.getWidth();
        o.height = r.getHeight();
        auto writer = orvane::formats::createEventWriter(format);
        ASSERT_TRUE(writer->open(to, o)) << writer->error();
        while (auto some = r.readNextEvents(3000)) ASSERT_TRUE(writer->write(*some)) << writer->error();
        ASSERT_TRUE(writer->close()) << writer->error();
    }
    ScratchDir dir;
};

bool carriesGeometry(OutputFormat f)
{
    return f != OutputFormat::Npy && f != OutputFormat::Csv;
}

TEST_P(RoundTrip, ThereAndBackKeepsEveryEvent)
{
    const auto [from, via] = GetParam();
    // Camera times (from near zero) and wall-clock times.
    for (uint64_t start : {uint64_t(5), uint64_t(1700000000123456)}) {
        auto events = makeEvents(12000, start, 346, 260, unsigned(start % 97));
        events.back().x = 345;  // the full extent, so that formats without a geometry find the same
        events.back().y = 259;
        const std::string a = dir.path(std::string("a") + extensionOf(from));
        const std::string b = dir.path(std::string("b") + extensionOf(via));
        const std::string c = dir.path(std::string("c") + extensionOf(from));
        writeAs(a, from, events, 346, 260);
        convert(a, b, via);
        convert(b, c, from);
        auto opened = openRecording(c);
        ASSERT_TRUE(opened.reader) << opened.error;
        EXPECT_EQ(readAll(*opened.reader), events) << "from time " << start;
        EXPECT_EQ(opened.reader->getEventCount(), events.size());
        if (carriesGeometry(from) || carriesGeometry(via)) {
            EXPECT_EQ(opened.reader->getWidth(), 346);
            EXPECT_EQ(opened.reader->getHeight(), 260);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kAllOutputs),
                                            ::testing::ValuesIn(kAllOutputs)),
                         [](const auto& info) {
                             return formatTestName(std::get<0>(info.param)) + "Via" +
                                    formatTestName(std::get<1>(info.param));
                         });

// Each AEDAT 4 compression round-trips, and the writer leaves no temporary file.
TEST(RoundTripAedat4, EveryCompression)
{
    using C = orvane::formats::Aedat4Compression;
    ScratchDir dir;
    const auto events = makeEvents(50000, 1700000000000000);
    for (C c : {C::None, C::Lz4, C::Lz4High, C::Zstd, C::ZstdHigh}) {
        const std::string path = dir.path("c.aedat4");
        writeAs(path, OutputFormat::Aedat4, events, 640, 480, c);
        auto opened = openRecording(path);
        ASSERT_TRUE(opened.reader) << opened.error;
        EXPECT_EQ(readAll(*opened.reader), events) << orvane::formats::aedat4CompressionName(c);
        EXPECT_EQ(opened.reader->getFormat().header["compression"],
                  orvane::formats::aedat4CompressionName(c));
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.folder())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

// A writer that fails (an event the format cannot hold) leaves no file.
TEST(RoundTripWriters, AFailedWriteLeavesNoFile)
{
    ScratchDir dir;
    const std::vector<Event2D> tooWide = {{100, 1, 1, 10}, {20000, 1, 1, 20}};
    for (OutputFormat f : {OutputFormat::RawEvt3, OutputFormat::Dat}) {
        const std::string path = dir.path(std::string("w") + extensionOf(f));
        std::string error;
        EXPECT_FALSE(orvane::formats::writeRecording(path, f, tooWide, {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.folder()));
}

}  // namespace
