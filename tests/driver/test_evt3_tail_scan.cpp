// The second part of loadFile's pass, scanned apart from the first and
// joined to it: index entries (offset, running maximum, whole decoder
// state), count, largest time and final state are those of a plain decode
// from the start, wherever the data is split and the pieces are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode_sinks.h"
#include "evt3_decoder.h"
#include "evt3_tail_scan.h"
#include "evt3_test_state.h"
#include "evt3_test_words.h"
#include "evt3_words.h"

namespace {

using namespace orvane::detail;
using namespace orvane_test;

// Small strides so that a few hundred kB hold many entries.
constexpr uint64_t kStride = 4096;

struct Expected {
    std::vector<Evt3TailScan::Joined::IndexEntry> entries;  // at every stride multiple
    uint64_t count = 0;
    uint64_t maxTime = 0;
    Evt3State state;
};

// The plain decode, stopping at every stride multiple to note the state.
Expected plainDecode(const std::string& words)
{
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    const size_t size = words.size() & ~size_t(1);
    Expected r;
    ScanSink sink;
    for (uint64_t at = 0; at < size; at += kStride) {
        r.entries.push_back({at, sink.count ? sink.maxTime + 1 : 0, r.state});
        const uint64_t end = std::min<uint64_t>(size, at + kStride);
        Evt3Decoder::decode(p + at, p + end, r.state, sink);
    }
    r.count = sink.count;
    r.maxTime = sink.maxTime;
    return r;
}

// Every word type in random order, time lows stepping back, time highs
// falling a little or wrapping. `rows` false leaves out ADDR_Y and
// VECT_BASE_X (their share goes to ADDR_X and VECT_12), so the row state
// comes from far behind.
std::string randomWords(uint32_t seed, size_t n, bool rows = true)
{
    Evt3WordOptions options;
    options.emptyMaskOneIn = 3;
    const Evt3Weights everyType{0, 150, 250, 50, 100, 50, 200, 30};
    const Evt3Weights noRows{0, 0, 400, 0, 150, 50, 200, 30};
    return randomEvt3Words(seed, n, rows ? everyType : noRows, options);
}

// Words without any TIME_LOW after a TIME_HIGH: events on the time low from
// before, through more TIME_HIGHs (one of them wrapping), over many strides.
std::string longPrologue()
{
    std::string s;
    put(s, evt3::timeHigh(4000));
    put(s, evt3::timeLow(4095));
    put(s, evt3::addrY(9));
    put(s, evt3::addrX(1, 1));
    for (uint32_t high : {4001u, 4002u, 4003u}) {
        put(s, evt3::timeHigh(high));
        put(s, evt3::timeLow(high % 7));
        for (int i = 0; i < 3000; ++i) put(s, evt3::addrX(uint16_t(i), 0));
    }
    put(s, evt3::timeHigh(4095));  // the tail starts here in the "prologue" case
    for (uint32_t high : {4095u, 5u, 3u, 6u}) {
        put(s, evt3::timeHigh(high));
        for (int i = 0; i < 5000; ++i) put(s, i % 3 ? evt3::vect12(uint32_t(i)) : evt3::addrX(7, 1));
    }
    put(s, evt3::timeLow(1));
    put(s, evt3::addrX(3, 1));
    return s;
}

// The tail starts on a TIME_HIGH that wraps the 24-bit time, with events on
// the time low from before it.
std::string wrapAtTheStart()
{
    std::string s;
    put(s, evt3::timeHigh(4090));
    put(s, evt3::timeLow(4000));
    for (int i = 0; i < 20000; ++i) put(s, evt3::addrX(uint16_t(i % 2000), 1));
    put(s, evt3::timeHigh(1));
    for (int i = 0; i < 20000; ++i) put(s, i % 1000 ? evt3::addrX(5, 0) : evt3::timeLow(uint32_t(i / 1000)));
    return s;
}

struct Case {
    const char* name;
    std::string words;
    double splitAt;  // where the tail may start, as a share of the words
};

TEST(TailScan, JoinedToTheFirstPartGivesThePlainDecode)
{
    const Case cases[] = {
        {"random_middle", randomWords(1, 200000), 0.5},
        {"random_early", randomWords(2, 200000), 0.05},
        {"random_late_odd_byte", randomWords(3, 200001) + "\x20", 0.97},
        {"no_rows_in_the_tail", randomWords(4, 5000) + randomWords(5, 100000, false), 0.2},
        {"prologue_over_many_strides", longPrologue(), 0.49},
        {"wrap_at_the_start", wrapAtTheStart(), 0.4},
        {"street_mix_across_a_wrap", streetMixAcrossAWrap(30e6, 5, 10000, 20000), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected expected = plainDecode(c.words);
        const auto* p = reinterpret_cast<const uint8_t*>(c.words.data());
        const uint64_t size = c.words.size() & ~size_t(1);
        // The tail's start: the first TIME_HIGH from the split.
        uint64_t start = uint64_t(double(size) * c.splitAt) & ~uint64_t(1);
        while (start < size && evt3::type(uint32_t(p[start] | p[start + 1] << 8)) != evt3::TimeHigh)
            start += 2;
        ASSERT_LT(start, size);
        Expected head;
        ScanSink sink;
        Evt3Decoder::decode(p, p + start, head.state, sink);
        ASSERT_GT(sink.count, 0u);
        for (uint32_t seed : {1u, 2u}) {
            // Pieces of random length, cut at every stride multiple.
            Evt3TailScan tail;
            std::mt19937 rng(seed);
            for (uint64_t at = start; at < size;) {
                const uint64_t nextStride = (at / kStride + 1) * kStride;
                const uint64_t end = std::min<uint64_t>({size, nextStride, at + 2 * (1 + rng() % 1500)});
                tail.feed(at, p + at, p + end, kStride);
                at = end;
            }
            const Evt3TailScan::Joined joined = tail.join(head.state, sink.count, sink.maxTime, kStride);
            EXPECT_EQ(joined.events, expected.count);
            EXPECT_EQ(joined.maxTime, expected.maxTime);
            EXPECT_TRUE(sameEvt3State(joined.state, expected.state));
            // The entries of the tail: those of the plain decode from the start on.
            size_t k = size_t((start + kStride - 1) / kStride);
            ASSERT_EQ(joined.entries.size(), expected.entries.size() - k);
            for (const auto& e : joined.entries) {
                const auto& want = expected.entries[k++];
                ASSERT_EQ(e.offset, want.offset);
                EXPECT_EQ(e.maxPlusOne, want.maxPlusOne) << "at " << e.offset;
                EXPECT_TRUE(sameEvt3State(e.state, want.state)) << "at " << e.offset;
            }
        }
    }
}

}  // namespace
