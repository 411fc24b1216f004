// Which files the reader accepts, and what it reads from their headers.
#include <gtest/gtest.h>

#include <filesystem>

#include "orvane/driver.h"
#include "raw_test_util.h"

using namespace orvane_test;

namespace {

// One row of the header table: the bytes written to the file and what the reader must report for
// them. When accepted is false, only the null reader is checked and the remaining fields are never
// read.
struct HeaderCase {
    const char* name;
    std::string bytes;
    bool accepted;
    const char* encoding;  // expected encoding name when accepted
    uint16_t width, height;
    // Compared with getDataSize after loadFile. Each row with data has 8 bytes after the header:
    // kEvents3 is four 16-bit words, and the EVT2 and EVT21 rows use two 32-bit words or one
    // 64-bit pair.
    uint64_t dataSize;  // bytes after the header
};

// Lets gtest print a failing parameter by its name instead of dumping its raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kEvents3 = words16({0x8001, 0x6002, 0x0003, 0x2004});  // one event

std::vector<HeaderCase> headerCases()
{
    // The expectations pin down precedence: a format key beats both evt and geometry, and geometry
    // alone still gives the size. No encoding key, no header at all, or an unknown encoding gives
    // no reader. A lone "% evt 3.0" with no newline and no end line is still accepted with size 0.
    // A geometry that does not parse leaves width and height at 0 without rejecting the file.
    return {
        {"evt3_with_end", std::string(kEvt3Header) + kEvents3, true, "EVT3", 1280, 720, 8},
        {"evt3_without_end",
         "% date 2020-09-25 07:48:29\n% evt 3.0\n% format EVT3;height=480;width=640\n" + kEvents3, true,
         "EVT3", 640, 480, 8},
        {"evt_key_only_geometry", "% evt 3.0\n% geometry 320x320\n% end\n" + kEvents3, true, "EVT3", 320, 320,
         8},
        {"format_wins_over_evt", "% evt 2.0\n% format EVT3;width=1280;height=720\n% end\n" + kEvents3, true,
         "EVT3", 1280, 720, 8},
        {"format_size_wins_over_geometry",
         "% format EVT2;width=640;height=480\n% geometry 1280x720\n% end\n" +
             words32({0x80000001, 0x10000000}),
         true, "EVT2", 640, 480, 8},
        {"evt21_by_evt_key", "% evt 2.1\n% end\n" + words64({{0x80000001, 0}}, false), true, "EVT21", 0, 0,
         8},
        {"no_geometry", "% evt 2.0\n% end\n", true, "EVT2", 0, 0, 0},
        {"crlf_lines", "% evt 3.0\r\n% geometry 640x480\r\n% end\r\n" + kEvents3, true, "EVT3", 640, 480, 8},
        {"unknown_encoding", "% evt 4.0\n% format EVT4;width=1;height=1\n% end\n" + kEvents3, false, "", 0, 0,
         0},
        {"no_encoding_keys", "% date 2020-09-25\n% end\n" + kEvents3, false, "", 0, 0, 0},
        {"no_header", kEvents3, false, "", 0, 0, 0},
        {"binary_garbage", std::string("\x00\xff\x13\x37\x25\x0a\x99", 7), false, "", 0, 0, 0},
        {"percent_without_newline", "% evt 3.0", true, "EVT3", 0, 0, 0},
        {"bad_geometry", "% evt 3.0\n% geometry 99999x-2\n% end\n" + kEvents3, true, "EVT3", 0, 0, 8},
    };
}

class HeaderVariants : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderVariants, AcceptsAndDescribes)
{
    const HeaderCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("f.raw");
    writeBytes(path, c.bytes);
    auto reader = orvane::DvsFileReader::createFileReader(path);
    // Compares presence with the row's verdict, so a rejected row fails here if a reader is
    // returned and ends at the next line if none is.
    ASSERT_EQ(reader != nullptr, c.accepted);
    if (!reader) return;
    // The format, size and data size are checked only after loadFile.
    reader->loadFile();
    EXPECT_EQ(reader->getFormat().encoding, c.encoding);
    EXPECT_EQ(reader->getWidth(), c.width);
    EXPECT_EQ(reader->getHeight(), c.height);
    EXPECT_EQ(reader->getDataSize(), c.dataSize);
}

// The name generator turns each row's name into the test name, so row names must be unique and
// made of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Table, HeaderVariants, ::testing::ValuesIn(headerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of these four paths gives no reader: a file that does not exist, an empty name, a directory
// named like a raw file, and a zero-byte file.
TEST(HeaderPaths, MissingDirectoryAndEmptyFileGiveNoReader)
{
    ScratchDir dir;
    EXPECT_EQ(orvane::DvsFileReader::createFileReader(dir.path("missing.raw")), nullptr);
    EXPECT_EQ(orvane::DvsFileReader::createFileReader(dir.path("")), nullptr);
    std::filesystem::create_directory(dir.path("sub.raw"));
    EXPECT_EQ(orvane::DvsFileReader::createFileReader(dir.path("sub.raw")), nullptr);
    writeBytes(dir.path("empty.raw"), "");
    EXPECT_EQ(orvane::DvsFileReader::createFileReader(dir.path("empty.raw")), nullptr);
}

// EVT21 with 64-bit words and a full header.
TEST(HeaderFormat, ReportsWordSizeAndHeaderKeys)
{
    ScratchDir dir;
    const std::string path = dir.path("f.raw");
    writeBytes(path,
               "% date 2020-09-25 07:48:29\n% serial_number 00000307\n% evt 2.1\n"
               "% format EVT21;endianness=legacy;height=720;width=1280\n% end\n" +
                   words64({{0x80000001, 0}}, true));
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    const orvane::RawEventStreamFormat f = reader->getFormat();
    EXPECT_EQ(f.encoding, "EVT21");
    EXPECT_EQ(f.wordSizeBits, 64u);
    // Each header line is stored as key and value, with the value kept whole up to the end of the
    // line, spaces included. The end line is not stored as a key.
    EXPECT_EQ(f.header.at("serial_number"), "00000307");
    EXPECT_EQ(f.header.at("date"), "2020-09-25 07:48:29");
    EXPECT_EQ(f.header.at("format"), "EVT21;endianness=legacy;height=720;width=1280");
    EXPECT_EQ(f.header.count("end"), 0u);
}

}  // namespace
