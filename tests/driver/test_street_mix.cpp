// The street-mix generator of the benchmarks writes the word mix of a real
// street recording at any rate, and its files decode to the rate asked for.
#include <gtest/gtest.h>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

using namespace orvane_test;

namespace {

class StreetMix : public ::testing::TestWithParam<double> {};

TEST_P(StreetMix, HasTheWordMixAndTheRate)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = GetParam();
    o.seed = 3;
    o.startUs = 1000;
    orvane::testing::StreetMixEvt3 mix(o);
    const uint64_t durationUs = uint64_t(2e12 / GetParam());  // about two million events
    std::string words;
    mix.next(durationUs, words);

    orvane::testing::Evt3WordMix counted;
    counted.add(reinterpret_cast<const uint8_t*>(words.data()), words.size());
    const struct {
        unsigned type;
        double per100;
    } expected[] = {{0x0, 19.3}, {0x2, 63.9}, {0x3, 3.4}, {0x4, 6.9}, {0x5, 3.4}, {0x6, 2.9}, {0x8, 0.2}};
    double sum = 0;
    for (const auto& e : expected) {
        EXPECT_NEAR(counted.per100(e.type), e.per100, 0.1 + e.per100 * 0.03) << "type " << e.type;
        sum += counted.per100(e.type);
    }
    EXPECT_NEAR(sum, 100.0, 1e-9);  // no other word types
    EXPECT_NEAR(counted.vectorShare(), 0.10, 0.01);

    // The file decodes to every generated event, at the rate asked for.
    ScratchDir dir;
    const std::string path = dir.path("street.raw");
    writeBytes(path, orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720) + words);
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), mix.eventsWritten());
    uint64_t first = 0, last = 0;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    EXPECT_EQ(first, o.startUs);
    EXPECT_NEAR(double(reader->getEventCount()) / (double(last - first) * 1e-6), GetParam(),
                GetParam() * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, StreetMix, ::testing::Values(10e6, 100e6));

}  // namespace
