// openRecording picks the reader by content, never by name: every format,
// raw EVT files, and files that only look like one of them. A file it cannot
// open gives an empty pointer and a message that says why.
#include <gtest/gtest.h>

#include "formatsTestSupport.h"
#include "orvane/raw_writer.h"

using namespace formats_test;
using orvane::formats::openRecording;
using orvane::formats::RecordingFormat;

namespace {

// format is the expected detection even when the file does not open. message is searched for in
// the error only in that case.
struct Case {
    const char* name;
    const char* fileName;  // names that mislead on purpose
    std::string (*bytes)(const ScratchDir& dir);
    RecordingFormat format;
    bool opens;
    const char* message;  // part of the error when it does not open
};

// The bytes of a file written in that format.
std::string written(const ScratchDir& dir, OutputFormat f)
{
    // The file is first written under a name of its own in the scratch dir; the test then writes
    // the returned bytes again under fileName.
    const std::string path = dir.path(std::string("w") + extensionOf(f));
    writeAs(path, f, makeEvents(500));
    return fileBytes(path);
}

// Each case is saved under a name of another format. In the decoy cases a magic or signature
// followed by garbage is still detected as that format and fails with its name in the message. The
// AEDAT 4 magic ending in a bare LF, three columns and prose are not detected at all.
const Case kCases[] = {
    {"RawEvt3", "x.dat", [](const ScratchDir& d) { return written(d, OutputFormat::RawEvt3); },
     RecordingFormat::RawEvt, true, ""},
    {"RawEvt2", "x.csv",
     [](const ScratchDir&) {
         // This is a raw header for 640 x 480 followed by 100 EVT 2.0 events, built in memory
         // instead of through writeAs.
         return orvane::makeRawHeader(orvane::RawEncoding::Evt2, 640, 480) +
                orvane::encodeRawEvents(makeEvents(100), orvane::RawEncoding::Evt2);
     },
     RecordingFormat::RawEvt, true, ""},
    {"Dat", "x.raw", [](const ScratchDir& d) { return written(d, OutputFormat::Dat); }, RecordingFormat::Dat,
     true, ""},
    {"DatWithoutTypeBytes", "x.raw",
     [](const ScratchDir&) {
         // The 16 bytes after the header lines are two 8-byte records, with no type and size bytes
         // before them.
         return std::string("% Data file containing CD events\n% Version 1\n") + std::string(16, '\1');
     },
     RecordingFormat::Dat, true, ""},
    {"Aedat4", "x.aedat", [](const ScratchDir& d) { return written(d, OutputFormat::Aedat4); },
     RecordingFormat::Aedat4, true, ""},
    {"Hdf5", "x.npy", [](const ScratchDir& d) { return written(d, OutputFormat::Hdf5); },
     RecordingFormat::Hdf5, true, ""},
    {"Npy", "x.h5", [](const ScratchDir& d) { return written(d, OutputFormat::Npy); }, RecordingFormat::Npy,
     true, ""},
    {"Csv", "x.aedat4", [](const ScratchDir& d) { return written(d, OutputFormat::Csv); },
     RecordingFormat::Csv, true, ""},
    {"CsvWithoutHeader", "x.txt", [](const ScratchDir&) { return std::string("10 1 2 1\n20 3 4 0\n"); },
     RecordingFormat::Csv, true, ""},
    // Files that only look like one.
    {"HeaderLinesWithoutKnownKeys", "x.raw",
     [](const ScratchDir&) { return std::string("% hello\n% end\n\1\2\3\4"); }, RecordingFormat::RawEvt,
     false, "names no raw encoding"},
    {"Aedat4MagicThenGarbage", "x.aedat4",
     [](const ScratchDir&) { return std::string("#!AER-DAT4.0\r\n") + std::string(64, '\x7f'); },
     RecordingFormat::Aedat4, false, "AEDAT 4"},
    {"Aedat4MagicWithLfOnly", "x.aedat4",
     [](const ScratchDir&) { return std::string("#!AER-DAT4.0\n12345678"); }, RecordingFormat::Unknown, false,
     "not a recording format"},
    {"Hdf5SignatureThenGarbage", "x.h5",
     [](const ScratchDir&) { return std::string("\x89HDF\r\n\x1a\n", 8) + std::string(600, '\0'); },
     RecordingFormat::Hdf5, false, "HDF5"},
    {"NpyMagicThenGarbage", "x.npy",
     [](const ScratchDir&) { return std::string("\x93NUMPY\x01\x00\x05\x00{abc}", 15); },
     RecordingFormat::Npy, false, "NumPy"},
    {"CsvOfThreeColumns", "x.csv", [](const ScratchDir&) { return std::string("1,2,3\n4,5,6\n"); },
     RecordingFormat::Unknown, false, "not a recording format"},
    {"Prose", "x.txt",
     [](const ScratchDir&) { return std::string("Dear reader,\nthis is not a recording.\n"); },
     RecordingFormat::Unknown, false, "not a recording format"},
    {"Empty", "x.raw", [](const ScratchDir&) { return std::string(); }, RecordingFormat::Unknown, false,
     "empty"},
    {"Npz", "x.npz", [](const ScratchDir&) { return std::string("PK\x03\x04", 4) + std::string(40, '\0'); },
     RecordingFormat::Npz, false, "not supported yet"},
    {"Aedat3HeaderWithoutItsEnd", "x.aedat",
     [](const ScratchDir&) { return std::string("#!AER-DAT3.1\r\n#Format: RAW\r\n"); },
     RecordingFormat::Aedat3, false, "no \"#!END-HEADER\" line"},
    {"Aedat3", "x.dat",
     [](const ScratchDir&) {
         // One polarity packet of one valid event: x 5, y 6, on, at 1000 us.
         std::string b = "#!AER-DAT3.1\r\n#Format: RAW\r\n#Source 1: DVS128\r\n#!END-HEADER\r\n";
         // 2 int16 and 6 int32 values make a 4 + 24 = 28-byte packet header before the event.
         const int16_t head16[2] = {1, 1};
         const int32_t head32[6] = {8, 4, 0, 1, 1, 1};
         // x is shifted to bit 17 and y to bit 2, and the two lowest bits are set: 655360 + 24 + 3
         // = 655387. The second word is the time.
         const uint32_t event[2] = {5u << 17 | 6u << 2 | 2 | 1, 1000};
         // The arrays are appended as they lie in memory, so the bytes are in host byte order.
         b.append(reinterpret_cast<const char*>(head16), 4);
         b.append(reinterpret_cast<const char*>(head32), 24);
         b.append(reinterpret_cast<const char*>(event), 8);
         return b;
     },
     RecordingFormat::Aedat3, true, ""},
    {"Aedat2", "x.csv",
     [](const ScratchDir&) {
         // One DVS128 event, big-endian: x 5, y 6 (from the bottom), on, at 1000 us.
         return std::string("#!AER-DAT2.0\r\n# AEChip: ch.unizh.ini.jaer.chip.retina.DVS128\r\n") +
                std::string("\0\0\x06\x0b\0\0\x03\xe8", 8);
     },
     RecordingFormat::Aedat2, true, ""},

};

class Detection : public ::testing::TestWithParam<Case> {};

TEST_P(Detection, PicksTheReaderByContent)
{
    ScratchDir dir;
    const Case& c = GetParam();
    const std::string path = dir.path(c.fileName);
    writeBytes(path, c.bytes(dir));
    auto opened = openRecording(path);
    // On a mismatch the message names the format that was detected, not the one expected.
    EXPECT_EQ(opened.format, c.format) << orvane::formats::recordingFormatName(opened.format);
    // Cases that open must give at least one event and leave error empty. Cases that do not open
    // must say why, with message somewhere in error.
    if (c.opens) {
        ASSERT_TRUE(opened.reader) << opened.error;
        EXPECT_GT(opened.reader->getEventCount(), 0u);
        EXPECT_TRUE(opened.error.empty());
    } else {
        EXPECT_FALSE(opened.reader);
        EXPECT_NE(opened.error.find(c.message), std::string::npos) << opened.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Detection, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetectionErrors, AMissingFileSaysSo)
{
    // A path in a directory that does not exist fails before any detection, and the error must say
    // "cannot open".
    auto opened = openRecording("/nonexistent/recording.raw");
    EXPECT_FALSE(opened.reader);
    EXPECT_NE(opened.error.find("cannot open"), std::string::npos) << opened.error;
}

}  // namespace
