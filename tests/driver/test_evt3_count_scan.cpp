// The counting pass of loadFile over EVT 3.0 words: every kernel (AVX2 when
// the processor has it, SSE2, plain) gives exactly what a plain decode gives,
// whatever the words and wherever the pieces are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decode_sinks.h"
#include "evt3_count_scan.h"
#include "evt3_decoder.h"
#include "evt3_test_state.h"
#include "evt3_test_words.h"
#include "evt3_words.h"

namespace {

using namespace orvane::detail;
using namespace orvane_test;

struct Result {
    uint64_t count = 0;
    uint64_t maxTime = 0;
    Evt3State state;
};

// The plain decode: the decoder with a counting sink, in one piece.
Result plainDecode(const std::string& words)
{
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    Result r;
    ScanSink sink;
    Evt3Decoder::decode(p, p + words.size(), r.state, sink);
    r.count = sink.count;
    r.maxTime = sink.maxTime;
    return r;
}

// The counting pass in pieces of random length; the words before the first
// TIME_HIGH go through the decoder, as in loadFile.
Result countInPieces(const std::string& words, ScanKernel kernel, uint32_t seed)
{
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    const uint8_t* end = p + words.size();
    Result r;
    ScanSink sink;
    while (p != end && !r.state.hasTimeHigh) {
        Evt3Decoder::decode(p, p + 2, r.state, sink);
        p += 2;
    }
    Evt3Count count{sink.count, sink.maxTime};
    std::mt19937 rng(seed);
    while (p != end) {
        const size_t piece = std::min<size_t>(size_t(end - p), 2 * (1 + rng() % 2000));
        countEvt3Events(p, p + piece, r.state, count, kernel);
        p += piece;
    }
    r.count = count.count;
    r.maxTime = count.maxTime;
    return r;
}

// Every word type in random order, time lows stepping back, time highs
// falling a little or wrapping, runs of time words without events.
std::string randomWords(uint32_t seed, size_t n)
{
    Evt3WordOptions options;
    options.emptyMaskOneIn = 3;
    options.timeLowRuns = true;
    return randomEvt3Words(seed, n, {0, 150, 250, 50, 100, 50, 200, 30}, options);
}

struct Input {
    const char* name;
    std::string words;
};

class CountScan : public ::testing::TestWithParam<ScanKernel> {};

TEST_P(CountScan, AgreesWithAPlainDecode)
{
    const Input inputs[] = {
        {"random", randomWords(1, 300000)},
        {"random_odd_byte", randomWords(2, 100001) + "\x20"},
        {"street_10M", streetMixAcrossAWrap(10e6, 4, 20000, 40000)},
        {"street_100M", streetMixAcrossAWrap(100e6, 4, 20000, 40000)},
        {"time_words_only",
         [] {
             std::string s;
             put(s, evt3::timeHigh(1));
             put(s, evt3::addrX(1, 0));
             for (int i = 0; i < 1000; ++i) put(s, evt3::timeLow(uint32_t(4095 - i)));
             return s;
         }()},
    };
    for (const Input& in : inputs) {
        const Result expected = plainDecode(in.words);
        ASSERT_GT(expected.count, 0u) << in.name;
        for (uint32_t seed : {1u, 2u, 3u}) {
            const Result got = countInPieces(in.words, GetParam(), seed);
            EXPECT_EQ(got.count, expected.count) << in.name << " seed " << seed;
            EXPECT_EQ(got.maxTime, expected.maxTime) << in.name << " seed " << seed;
            EXPECT_TRUE(sameEvt3State(got.state, expected.state, Evt3StateParts::Time)) << in.name;
        }
    }
}

// The largest time can sit on any word of a block: one event per position
// after a TIME_LOW that is larger than every other.
TEST_P(CountScan, FindsTheLargestTimeAtEveryPosition)
{
    for (int at = 0; at < 40; ++at) {
        std::string s;
        put(s, evt3::timeHigh(7));
        for (int i = 0; i < 40; ++i) {
            if (i == at)
                put(s, evt3::timeLow(4000));
            else if (i == at + 1)
                put(s, evt3::vect8(0x80));
            else if (i % 2)
                put(s, evt3::timeLow(uint32_t(i)));
            else
                put(s, evt3::addrX(uint16_t(i), 1));
        }
        put(s, evt3::timeLow(4095));  // no event follows: not a time of any event
        const Result expected = plainDecode(s);
        const Result got = countInPieces(s, GetParam(), 9);
        EXPECT_EQ(got.count, expected.count) << "at " << at;
        EXPECT_EQ(got.maxTime, expected.maxTime) << "at " << at;
    }
}

std::string kernelName(const ::testing::TestParamInfo<ScanKernel>& info)
{
    const char* names[] = {"Best", "Avx2", "Sse2", "Portable"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kernels, CountScan,
                         ::testing::Values(ScanKernel::Best, ScanKernel::Avx2, ScanKernel::Sse2,
                                           ScanKernel::Portable),
                         kernelName);

}  // namespace
