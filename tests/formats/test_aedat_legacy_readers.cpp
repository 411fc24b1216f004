// AEDAT 2.0 and AEDAT 3.x files built here byte by byte from the formats'
// documentation: the chips' address layouts, words that are not polarity
// events skipped and counted, y flipped from the bottom-left origin (AEDAT 2
// and 3.0), sizes from the chip's name or the events' extent, events
// outside the size left out and counted, time wraps (AEDAT 2) and
// overflows (AEDAT 3), packets of other types and sources skipped, a
// truncated file read up to its last whole packet; then a seek to every
// event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formatsTestSupport.h"
#include "support/AedatLegacyFiles.h"

using namespace formats_test;
using namespace aedat_legacy_test;
using orvane::formats::openRecording;
using orvane::formats::RecordingFormat;

namespace {

const std::string k31Header =
    "#!AER-DAT3.1\r\n#Format: RAW\r\n#Source 1: DAVIS240C\r\n#Start-Time: 2017-01-01 10:00:00 (TZ+0000)\r\n"
    "#!END-HEADER\r\n";

struct Case {
    const char* name;
    std::string (*bytes)();
    RecordingFormat format;
    uint16_t width, height;
    std::vector<Event2D> events;               // in file order, y from the top
    std::map<std::string, std::string> notes;  // among getFormat().header
};

const uint64_t kWrap = uint64_t(1) << 32;

const Case kCases[] = {
    {"Aedat2Dvs128",
     [] {
         return aedat2("# AEChip: ch.unizh.ini.jaer.chip.retina.DVS128\r\n# Timestamps tick is 1 us\r\n",
                       {{dvs128(0, 0, 1), 100},
                        {dvs128(127, 127, 0), 200},
                        {0x8000, 250},  // external event
                        {dvs128(5, 10, 1), 0xFFFFFF00},
                        {dvs128(6, 11, 0), 0x10}});  // the time wraps
     },
     RecordingFormat::Aedat2,
     128,
     128,
     {{0, 127, 1, 100}, {127, 0, 0, 200}, {5, 117, 1, 0xFFFFFF00}, {6, 116, 0, kWrap + 0x10}},
     {{"chip", "ch.unizh.ini.jaer.chip.retina.DVS128"},
      {"address layout", "DVS128"},
      {"other words skipped", "1"},
      {"time wraps", "1"},
      {"origin", "bottom left, flipped to the top left"}}},
    {"Aedat2Davis346WithLfLines",
     [] {
         return aedat2("# AEChip: eu.seebetter.ini.chips.davis.DAVIS346B\n# <entry key=\"a\" value=\"b\"/>\n",
                       {{davis(0, 0, 1), 10},
                        {0x80000000u | davis(3, 4, 0) | 0x3FF, 11},  // APS read
                        {0x80000C00u | 0x1234000, 12},               // IMU sample
                        {davis(9, 9, 0) | 0x400, 13},                // external event
                        {davis(9, 9, 1) | 0x400, 14},                // external event
                        {davis(345, 306, 0), 15},                    // outside the sensor
                        {davis(345, 259, 0), 16}},
                       "abc");  // a partial record
     },
     RecordingFormat::Aedat2,
     346,
     260,
     {{0, 259, 1, 10}, {345, 0, 0, 16}},
     {{"address layout", "DAVIS"},
      {"other words skipped", "4"},
      {"clipped events", "1"},
      {"trailing bytes ignored", "3"}}},
    {"Aedat2WithoutChip",
     [] {
         return aedat2("# created by hand\r\n", {{davis(9, 4, 1), 1}, {davis(2, 0, 0), 2}});
     },
     RecordingFormat::Aedat2,
     10,
     5,
     {{9, 0, 1, 1}, {2, 4, 0, 2}},
     {{"chip", "not named"},
      {"address layout", "DAVIS (guessed from the addresses)"},
      {"geometry", "from the events' extent"}}},
    {"Aedat31Davis240",
     [] {
         Aedat3 f(k31Header);
         f.packet(0, 1, 0, {{1, 50}});  // special: a timestamp reset's shape
         f.packet(1, 1, 0,
                  {{polarity(1, 2, 1), 100}, {polarity(3, 3, 1, false), 150}, {polarity(239, 179, 0), 200}});
         f.packet(3, 1, 0, {{0, 210}}, 40, 36);          // IMU6
         f.packet(1, 2, 0, {{polarity(4, 4, 1), 220}});  // another source
         f.packet(1, 1, 1, {{polarity(7, 8, 1), 5}});    // overflow 1
         return f.bytes;
     },
     RecordingFormat::Aedat3,
     240,
     180,
     {{1, 2, 1, 100}, {239, 179, 0, 200}, {7, 8, 1, (uint64_t(1) << 31) + 5}},
     {{"version", "3.1"},
      {"source", "1 DAVIS240C"},
      {"skipped packets", "1 IMU6, 1 polarity (source 2), 1 special"}}},
    {"Aedat30FlippedWithoutEndLine",
     [] {
         Aedat3 f("#!AER-DAT3.0\r\n#Source 0: DVS128\r\n");
         f.packet(1, 0, 0, {{polarity(0, 0, 1), 1}, {polarity(10, 120, 0), 2}});
         return f.bytes;
     },
     RecordingFormat::Aedat3,
     128,
     128,
     {{0, 127, 1, 1}, {10, 7, 0, 2}},
     {{"version", "3.0"}, {"origin", "bottom left, flipped to the top left"}}},
    {"Aedat31TruncatedPacket",
     [] {
         Aedat3 f(k31Header);
         f.packet(1, 1, 0, {{polarity(1, 1, 1), 10}, {polarity(2, 2, 0), 20}});
         f.packet(1, 1, 0, {{polarity(3, 3, 1), 30}}, 8, 4, 1000);  // says 1000 events
         return f.bytes;
     },
     RecordingFormat::Aedat3,
     240,
     180,
     {{1, 1, 1, 10}, {2, 2, 0, 20}},
     {{"truncated", "a packet at byte 152 runs past the end of the file"}}},
};

class LegacyAedat : public ::testing::TestWithParam<Case> {};

TEST_P(LegacyAedat, ReadsThePolarityEventsAsDocumented)
{
    const Case& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("file.aedat");
    writeBytes(path, c.bytes());
    auto opened = openRecording(path);
    EXPECT_EQ(opened.format, c.format);
    ASSERT_TRUE(opened.reader) << opened.error;
    auto& reader = *opened.reader;
    EXPECT_EQ(reader.getWidth(), c.width);
    EXPECT_EQ(reader.getHeight(), c.height);
    EXPECT_EQ(reader.getEventCount(), c.events.size());
    const auto header = reader.getFormat().header;
    for (const auto& note : c.notes) {
        auto it = header.find(note.first);
        ASSERT_NE(it, header.end()) << note.first;
        EXPECT_EQ(it->second, note.second) << note.first;
    }
    uint64_t first = 0, last = 0;
    reader.getStartTimestamp(first);
    reader.getEndTimestamp(last);
    EXPECT_EQ(first, c.events.front().timestamp);
    EXPECT_EQ(last, c.events.back().timestamp);
    EXPECT_EQ(readAll(reader), c.events);
    ASSERT_TRUE(reader.seekTime(first));
    EXPECT_EQ(readAllSlices(reader, (last - first) / 16 + 1), c.events);  // some slices empty
    // A seek to each event's time reads from that event on.
    for (size_t k = 0; k < c.events.size(); ++k) {
        ASSERT_TRUE(reader.seekTime(c.events[k].timestamp)) << k;
        EXPECT_EQ(readAll(reader), std::vector<Event2D>(c.events.begin() + long(k), c.events.end())) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LegacyAedat, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
