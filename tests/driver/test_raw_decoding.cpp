// Hand-written word sequences for each encoding and the events they decode to.
#include <gtest/gtest.h>

#include "orvane/driver.h"
#include "raw_test_util.h"

using namespace orvane_test;
using orvane::Event2D;

namespace {

struct DecodeCase {
    const char* name;
    std::string file;  // header and words
    std::vector<Event2D> expected;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// One full period of EVT3 time, a 12-bit time high above a 12-bit time low: 0x8FFF then 0x6FFF
// give 0xFFF << 12 | 0xFFF = k24 - 1, and once the time high wraps, times continue from k24
// upward.
constexpr uint64_t k24 = uint64_t(1) << 24;
// The EVT2 and EVT2.1 period, a 28-bit time high shifted above the 6-bit time low: 0x8FFFFFFF with
// time low 63 decodes to k34 - 1.
constexpr uint64_t k34 = uint64_t(1) << 34;

std::vector<DecodeCase> evt3Cases()
{
    const std::string h = kEvt3Header;
    // Time high wrap rule traced below: a drop from 100 to 90 is kept as disorder (90 << 12),
    // while a drop from 2149 to 100, more than 2048 (half of 4096), counts as a wrap, giving k24 +
    // (100 << 12).
    return {
        {"every_word_type",
         h +
             words16({
                 0x0005,                                        // ADDR_Y 5 before any time high
                 0x2007,                                        // ADDR_X before any time high: dropped
                 0x4FFF,                                        // VECT_12 before any time high: dropped
                 0x8001,                                        // TIME_HIGH 1
                 0x600A,                                        // TIME_LOW 10: time 4106
                 0x2800 | 100,                                  // ADDR_X 100, polarity 1
                 0x0800 | 6,                                    // ADDR_Y 6 with the master/slave flag
                 0x3000 | 200,                                  // VECT_BASE_X 200, polarity 0
                 0x4A01,                                        // VECT_12: 200, 209, 211; base 212
                 0x5003,                                        // VECT_8: 212, 213; base 220
                 0xA101,                                        // EXT_TRIGGER
                 0x7123,       0xE456, 0xF789,                  // CONTINUED_4, OTHERS, CONTINUED_12
                 0x1000,       0x9000, 0xB000, 0xC000, 0xD000,  // unknown types
                 0x4000,                                        // empty VECT_12: base 232
                 0x5080,                                        // VECT_8 bit 7: 239
                 0x6005,  // TIME_LOW 5: a step back inside the time high
                 0x2001,  // ADDR_X 1
             }) +
             "\x20",  // a truncated last word
         {{100, 5, 1, 4106},
          {200, 6, 0, 4106},
          {209, 6, 0, 4106},
          {211, 6, 0, 4106},
          {212, 6, 0, 4106},
          {213, 6, 0, 4106},
          {239, 6, 0, 4106},
          {1, 6, 0, 4101}}},
        {"vector_polarity_and_base_from_state_before_time_high",
         h + words16({0x3800 | 40, 0x000A, 0x8000, 0x4003}),
         {{40, 10, 1, 0}, {41, 10, 1, 0}}},
        {"time_low_before_time_high_is_kept", h + words16({0x6123, 0x8002, 0x2005}), {{5, 0, 0, 0x2123}}},
        {"wrap_of_24_bits",
         h + words16(
                 {0x8FFF, 0x6FFF, 0x2001, 0x8000, 0x2002, 0x6000, 0x2003, 0x8FFF, 0x8000, 0x6001, 0x2004}),
         {{1, 0, 0, k24 - 1}, {2, 0, 0, k24 + 0xFFF}, {3, 0, 0, k24}, {4, 0, 0, 2 * k24 + 1}}},
        {"small_drop_of_time_high_is_disorder",
         h + words16({0x8064, 0x2001, 0x805A, 0x2002, 0x8000 | (2048 + 100), 0x2003, 0x8064, 0x2004}),
         {{1, 0, 0, 100 << 12}, {2, 0, 0, 90 << 12}, {3, 0, 0, (2048 + 100) << 12}, {4, 0, 0, 100 << 12}}},
        {"drop_of_more_than_half_is_a_wrap",
         h + words16({0x8000 | (2049 + 100), 0x2001, 0x8064, 0x2002}),
         {{1, 0, 0, uint64_t(2049 + 100) << 12}, {2, 0, 0, k24 + (100 << 12)}}},
        {"only_words_without_time_high", h + words16({0x0001, 0x2001, 0x4FFF}), {}},
        {"coordinates_up_to_2047",
         h + words16({0x8000, 0x07FF, 0x2FFF, 0x37FF, 0x4001}),
         {{2047, 2047, 1, 0}, {2047, 2047, 0, 0}}},
    };
}

std::vector<DecodeCase> evt2Cases()
{
    const std::string h = kEvt2Header;
    // Packs a word with the type in bits 28 and up, the 6-bit time low at bit 22, x at bit 11 and
    // y in the low bits. With TIME_HIGH 1 (time 64), time lows 5, 63 and 2 give 69, 127 and 66.
    auto cd = [](uint32_t type, uint32_t tl, uint32_t x, uint32_t y) {
        return (type << 28) | (tl << 22) | (x << 11) | y;
    };
    // In small_drop_is_disorder, the time high falling from 0x100 to 0xF0 is not a wrap, so the
    // second event gets 0xF0 << 6.
    return {
        {"every_word_type",
         h +
             words32({
                 cd(1, 5, 9, 9),      // before any time high: dropped
                 0x80000001,          // TIME_HIGH 1: time 64
                 cd(1, 5, 100, 200),  // CD_ON at 69
                 cd(0, 63, 2047, 2047),
                 0xA0000000 | (3u << 22) | (2u << 8) | 1,  // EXT_TRIGGER
                 0xE0001234, 0xF0005678,                   // OTHERS, CONTINUED
                 0x30000000, 0x50000000,                   // unknown types
                 cd(0, 2, 1, 2),                           // a step back inside the time high
             }) +
             "\x01\x02\x03",  // a truncated last word
         {{100, 200, 1, 69}, {2047, 2047, 0, 127}, {1, 2, 0, 66}}},
        {"wrap_of_34_bits",
         h + words32({0x8FFFFFFF, cd(1, 63, 1, 1), 0x80000000, cd(0, 0, 2, 2)}),
         {{1, 1, 1, k34 - 1}, {2, 2, 0, k34}}},
        {"small_drop_is_disorder",
         h + words32({0x80000100, cd(1, 0, 1, 1), 0x800000F0, cd(1, 0, 2, 2)}),
         {{1, 1, 1, 0x100u << 6}, {2, 2, 1, 0xF0u << 6}}},
    };
}

std::vector<DecodeCase> evt21Cases()
{
    // Same packing as in evt2Cases; the second 32 bits of each pair are a mask in which bit i adds
    // an event at x + i. For example, mask 0x80000001 at x 64 gives 64 and 95, and an empty mask
    // gives no event.
    auto head = [](uint32_t type, uint32_t tl, uint32_t x, uint32_t y) {
        return (type << 28) | (tl << 22) | (x << 11) | y;
    };
    std::vector<DecodeCase> cases;
    // Every case is built twice, once with the standard header and once with the legacy one, and
    // words64 is given the flag so that it can lay out each pair for that header; the names differ
    // by "_legacy" so that test names stay unique.
    for (bool legacy : {false, true}) {
        const std::string h = legacy ? kEvt21LegacyHeader : kEvt21Header;
        const std::string suffix = legacy ? "_legacy" : "";
        cases.push_back({legacy ? "every_word_type_legacy" : "every_word_type",
                         h +
                             words64({{head(1, 1, 0, 3), 0x1},           // before time high: dropped
                                      {0x80000002, 0xFFFFFFFF},          // TIME_HIGH 2: 128 (mask unused)
                                      {head(1, 1, 64, 3), 0x80000001u},  // 64 and 95
                                      {head(0, 2, 2016, 719), 0x2},      // 2017
                                      {head(1, 3, 32, 1), 0x0},          // empty mask
                                      {0xA0000000u | 1, 0xFFFF},         // EXT_TRIGGER
                                      {0xE0000000u, 0xFFFF},
                                      {0xF0000000u, 0xFFFF},
                                      {0x40000000u, 0xFFFF}},
                                     legacy) +
                             "\x01\x02\x03\x04\x05",
                         {{64, 3, 1, 129}, {95, 3, 1, 129}, {2017, 719, 0, 130}}});
        cases.push_back(
            {legacy ? "wrap_of_34_bits_legacy" : "wrap_of_34_bits",
             h + words64(
                     {{0x8FFFFFFF, 0}, {head(1, 63, 0, 0), 0x1}, {0x80000000, 0}, {head(0, 0, 32, 0), 0x4}},
                     legacy),
             {{0, 0, 1, k34 - 1}, {34, 0, 0, k34}}});
    }
    return cases;
}

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

// Checks the count, the events in order, the first timestamp and, because disorder can make the
// last event earlier than others, an end timestamp equal to the largest one; then rereads after
// seekTime(0) two events at a time.
TEST_P(Decoding, GivesExactlyTheEvents)
{
    const DecodeCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.path("f.raw");
    writeBytes(path, c.file);
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), c.expected.size());
    EXPECT_TRUE(sameEvents(readAll(*reader), c.expected));
    if (!c.expected.empty()) {
        uint64_t first = 0, last = 0, maxTime = 0;
        reader->getStartTimestamp(first);
        reader->getEndTimestamp(last);
        for (const auto& e : c.expected) maxTime = std::max(maxTime, e.timestamp);
        EXPECT_EQ(first, c.expected.front().timestamp);
        EXPECT_EQ(last, maxTime);
    }
    // The same events come out of readNextEvents, a few at a time.
    ASSERT_TRUE(reader->seekTime(0) || c.expected.empty());
    std::vector<Event2D> byCount;
    while (auto part = reader->readNextEvents(2)) {
        ASSERT_LE(part->size(), 2u);
        byCount.insert(byCount.end(), part->begin(), part->end());
    }
    EXPECT_TRUE(sameEvents(byCount, c.expected));
}

// The three instantiations share the GivesExactlyTheEvents test, and their prefixes keep identical
// case names, such as every_word_type, apart.
INSTANTIATE_TEST_SUITE_P(Evt3, Decoding, ::testing::ValuesIn(evt3Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Evt2, Decoding, ::testing::ValuesIn(evt2Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Evt21, Decoding, ::testing::ValuesIn(evt21Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
