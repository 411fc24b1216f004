// The EVT 3.0 decode core against a word-by-word decoder written here from
// the format alone: the same events in the same order, the same stop
// position and the same state afterwards, for every sink limit (stop time,
// event count), whatever the words and wherever the pieces are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cpu_features.h"
#include "decode_sinks.h"
#include "evt3_decoder.h"
#include "evt3_row_words.h"
#include "evt3_test_words.h"
#include "evt3_words.h"

namespace {

using namespace orvane::detail;
using namespace orvane_test;
using orvane::Event2D;

constexpr uint64_t kNoStop = ~uint64_t(0);
constexpr size_t kNoLimit = ~size_t(0);

// The state of the word-by-word decoder.
struct PlainState {
    bool hasTimeHigh = false;
    uint64_t wraps = 0;
    uint32_t timeHigh = 0, timeLow = 0;
    uint16_t y = 0, baseX = 0;
    uint8_t polarity = 0;
    uint64_t time() const { return (wraps << 24) | (uint64_t(timeHigh) << 12) | timeLow; }
};

// Decodes words until the data ends, or before the first word with events
// once the time reaches stopTime or `out` holds maxCount events. Returns the
// number of bytes consumed.
size_t plainDecode(const std::string& words, PlainState& s, uint64_t stopTime, size_t maxCount,
                   std::vector<Event2D>& out)
{
    const size_t n = words.size() & ~size_t(1);
    for (size_t i = 0; i < n; i += 2) {
        const uint32_t w = uint8_t(words[i]) | uint32_t(uint8_t(words[i + 1])) << 8;
        const uint32_t type = w >> 12, value = w & 0xFFF;
        const uint16_t coordinate = uint16_t(w & 0x7FF);
        const uint8_t p = uint8_t(value >> 11);
        uint32_t mask = 0;
        unsigned width = 0;
        if (type == 0x4) {
            mask = value;
            width = 12;
        } else if (type == 0x5) {
            mask = value & 0xFF;
            width = 8;
        }
        const bool events = s.hasTimeHigh && (type == 0x2 || mask != 0);
        if (events && (s.time() >= stopTime || out.size() >= maxCount)) return i;
        switch (type) {
            case 0x0:
                s.y = coordinate;
                break;
            case 0x2:
                if (s.hasTimeHigh) out.emplace_back(coordinate, s.y, p, s.time());
                break;
            case 0x3:
                s.baseX = coordinate;
                s.polarity = p;
                break;
            case 0x4:
            case 0x5:
                for (unsigned b = 0; b < width; ++b)
                    if (s.hasTimeHigh && (mask >> b) & 1)
                        out.emplace_back(uint16_t(s.baseX + b), s.y, s.polarity, s.time());
                s.baseX = uint16_t(s.baseX + width);
                break;
            case 0x6:
                s.timeLow = value;
                break;
            case 0x8:
                if (s.hasTimeHigh && value + 2048 < s.timeHigh) ++s.wraps;
                s.timeHigh = value;
                s.hasTimeHigh = true;
                break;
            default:
                break;
        }
    }
    return n;
}

// Every word type in random order; time lows stepping back and forth, time
// highs falling a little or wrapping; `vectorShare` of 1000 picks are vector words.
std::string randomWords(uint32_t seed, size_t n, uint32_t vectorShare)
{
    Evt3WordOptions options;
    options.emptyMaskOneIn = 5;
    options.leadingTimeHigh = true;
    return randomEvt3Words(seed, n, {vectorShare, 300 - vectorShare, 600, 0, 0, 0, 60, 15}, options);
}

// Words that start before the first TIME_HIGH and whose time steps back
// below a stop time after passing it, so that a run stopped by the time base
// can go on.
std::string timeGoesBack()
{
    std::string s;
    put(s, evt3::addrY(4));
    put(s, evt3::addrX(9, 1));
    put(s, evt3::timeHigh(2));
    for (uint32_t round = 0; round < 200; ++round) {
        put(s, evt3::timeLow(round % 2 ? 10 : 3000));
        put(s, evt3::addrY(uint16_t(round)));
        for (uint32_t k = 0; k < round % 90; ++k) put(s, evt3::addrX(uint16_t(k), k & 1));
        put(s, evt3::vectBaseX(uint16_t(round), round & 1));
        put(s, evt3::vect12(round * 37));
        put(s, evt3::vect8(round));
    }
    return s;
}

struct Words {
    const char* name;
    std::string words;
};

const std::vector<Words>& inputs()
{
    static const std::vector<Words> all = {
        {"random_few_vectors", randomWords(1, 60000, 20)},
        {"random_many_vectors", randomWords(2, 60000, 250)},
        {"street_10M", streetMixAcrossAWrap(10e6, 9, 20000, 30000)},
        {"street_100M", streetMixAcrossAWrap(100e6, 9, 20000, 30000)},
        {"time_goes_back", timeGoesBack()},
    };
    return all;
}

uint64_t timeAt(const std::string& words, double share)
{
    PlainState s;
    std::vector<Event2D> events;
    plainDecode(words.substr(0, size_t(double(words.size() / 2) * share) * 2), s, kNoStop, kNoLimit, events);
    return s.time();
}

void expectSameState(const Evt3State& got, const PlainState& want, const std::string& where)
{
    EXPECT_EQ(got.hasTimeHigh, want.hasTimeHigh) << where;
    EXPECT_EQ(got.time, want.time()) << where;
    EXPECT_EQ(got.wrapBase, want.wraps << 24) << where;
    EXPECT_EQ(got.timeHigh, want.timeHigh) << where;
    EXPECT_EQ(got.timeLow, want.timeLow) << where;
    EXPECT_EQ(got.y, want.y) << where;
    EXPECT_EQ(got.baseX, want.baseX) << where;
    EXPECT_EQ(got.polarity, want.polarity) << where;
}

bool sameEvents(const std::vector<Event2D>& a, const std::vector<Event2D>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].polarity != b[i].polarity ||
            a[i].timestamp != b[i].timestamp)
            return false;
    return true;
}

// Runs the core over the words in pieces of random length, as the reader
// hands it chunks, until it stops inside a piece.
template <class Sink>
size_t decodeInPieces(const std::string& words, Evt3State& state, uint32_t seed, Sink& sink)
{
    std::mt19937 rng(seed);
    const auto* begin = reinterpret_cast<const uint8_t*>(words.data());
    const uint8_t* p = begin;
    const uint8_t* end = begin + words.size();
    size_t stoppedAt = words.size();
    while (p != end) {
        const size_t piece = std::min<size_t>(size_t(end - p), 2 * (1 + rng() % 700));
        const uint8_t* stopped = Evt3Decoder::decode(p, p + piece, state, sink);
        if (stopped != p + piece) {
            stoppedAt = size_t(stopped - begin);
            break;
        }
        p = stopped;
    }
    sink.finish();
    return stoppedAt;
}

struct Limit {
    const char* name;
    double stopAt;    // share of the words at whose time the run stops (>= 1: no stop time)
    size_t maxCount;  // events at which a count-bounded run stops
};

const Limit kLimits[] = {
    {"to_the_end", 1.0, kNoLimit},
    {"stop_time_early", 0.1, kNoLimit},
    {"stop_time_late", 0.93, kNoLimit},
    {"count_1", 1.0, 1},
    {"count_700", 1.0, 700},
    {"count_9000", 1.0, 9000},
};

void PrintTo(const Limit& l, std::ostream* os)
{
    *os << l.name;
}

// Each limit with rows of single events taken word by word, 8 and 16 words
// at a time (16 runs as 8 on a processor without AVX2).
class Evt3Core : public ::testing::TestWithParam<std::tuple<Limit, unsigned>> {
protected:
    void SetUp() override { evt3::setRowWordsWidth(std::get<1>(GetParam())); }
    void TearDown() override { evt3::setRowWordsWidth(16); }
};

TEST_P(Evt3Core, AgreesWithAWordByWordDecode)
{
    const Limit& limit = std::get<0>(GetParam());
    const unsigned asked = std::get<1>(GetParam());
    const unsigned built = !evt3::kHasRowWords ? 0 : asked == 16 && !cpuHasAvx2() ? 8 : asked;
    ASSERT_EQ(evt3::rowWordsWidth(), built);
    for (const Words& in : inputs()) {
        const uint64_t stopTime = limit.stopAt >= 1.0 ? kNoStop : timeAt(in.words, limit.stopAt);
        PlainState want;
        std::vector<Event2D> expected;
        const size_t expectedEnd = plainDecode(in.words, want, stopTime, limit.maxCount, expected);
        ASSERT_FALSE(expected.empty()) << in.name;
        for (uint32_t seed : {1u, 2u, 3u}) {
            const std::string where = std::string(in.name) + " seed " + std::to_string(seed);
            Evt3State state;
            std::vector<Event2D> got(seed * 1000, Event2D(7, 7, 1, 7));  // stale events of a reused vector
            size_t end;
            if (limit.maxCount == kNoLimit) {
                VectorSink sink(got);
                sink.stopTime = stopTime;
                end = decodeInPieces(in.words, state, seed, sink);
            } else {
                BoundedVectorSink sink(got, 0, limit.maxCount);
                end = decodeInPieces(in.words, state, seed, sink);
                // The word that reaches the count is decoded whole.
                EXPECT_GE(got.size(), std::min(limit.maxCount, expected.size())) << where;
            }
            EXPECT_EQ(end, expectedEnd) << where;
            EXPECT_TRUE(sameEvents(got, expected))
                << where << ": " << got.size() << " vs " << expected.size();
            expectSameState(state, want, where);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, Evt3Core,
                         ::testing::Combine(::testing::ValuesIn(kLimits), ::testing::Values(0u, 8u, 16u)),
                         [](const ::testing::TestParamInfo<std::tuple<Limit, unsigned>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_words" +
                                    std::to_string(std::get<1>(i.param));
                         });

}  // namespace
