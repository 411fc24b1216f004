// loadFile's pass split over two threads: the index it stores (through the
// index cache, byte for byte), the count and the times are those of the
// pass on one thread, whatever the data holds on either side of the split.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "evt3_test_words.h"
#include "index_cache_env.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"

using namespace orvane_test;

namespace {

// Random EVT 3.0 words of every type; time highs climb, fall a little or
// jump. Without `timeHighs` no TIME_HIGH at all (TIME_LOW instead), without
// `events` no event (VECT_BASE_X instead of ADDR_X, TIME_LOW instead of VECT_12).
std::string randomWords(uint32_t seed, size_t n, bool timeHighs = true, bool events = true)
{
    Evt3WordOptions options;
    options.addrYFlag = true;
    options.firstTimeHigh = 5;
    Evt3Weights weights{0, 200, 250, 100, 200, 0, 150, 30};
    if (!events) weights = {0, 200, 0, 350, 0, 0, 350, 30};
    if (!timeHighs) {
        weights.timeLow += weights.timeHigh;
        weights.timeHigh = 0;
    }
    return randomEvt3Words(seed, n, weights, options);
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Opened {
    uint64_t count = 0, first = 0, last = 0;
    std::string index;  // the index cache entry it wrote
};

// Opens the file with the pass split from `splitFrom` bytes, the index
// cache in a folder of its own.
Opened openWith(const std::string& path, const std::string& splitFrom)
{
    ScratchDir cacheDir;
    IndexCacheEnv cache(cacheDir.path("cache"));
    const std::string savedSplit = environment("ORVANE_SCAN_SPLIT_FROM");
    setEnvironment("ORVANE_SCAN_SPLIT_FROM", splitFrom);
    Opened o;
    if (auto reader = orvane::DvsFileReader::createFileReader(path)) {
        reader->loadFile();
        o.count = reader->getEventCount();
        reader->getStartTimestamp(o.first);
        reader->getEndTimestamp(o.last);
    } else {
        ADD_FAILURE() << "cannot open " << path;
    }
    setEnvironment("ORVANE_SCAN_SPLIT_FROM", savedSplit);
    const auto entries = cacheEntries(cacheDir.path("cache"));
    if (entries.size() == 1) o.index = readBytes(entries.front());
    return o;
}

struct Case {
    const char* name;
    std::string data;  // the words after the header
};

TEST(ScanSplit, GivesTheIndexOfOneThread)
{
    // 9 MB: stored by the index cache, with index entries on both sides of the middle.
    constexpr size_t kWords = 4500000;
    const Case cases[] = {
        {"random_words", randomWords(1, kWords)},
        {"odd_last_byte", randomWords(2, kWords) + "\x21"},
        {"no_time_high_after_the_middle", randomWords(3, kWords / 2) + randomWords(4, kWords / 2, false)},
        {"no_event_before_the_middle", randomWords(5, kWords / 2, true, false) + randomWords(6, kWords / 2)},
        {"no_time_high_before_the_middle", randomWords(7, kWords / 2, false) + randomWords(8, kWords / 2)},
        {"street_mix", streetMixAcrossAWrap(20e6, 1, 80000, 200000)},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(std::string(c.name) + ".raw");
        writeBytes(path, kEvt3Header + c.data);
        const Opened one = openWith(path, "18446744073709551615");
        const Opened two = openWith(path, "0");
        ASSERT_FALSE(one.index.empty());
        EXPECT_EQ(two.count, one.count);
        EXPECT_EQ(two.first, one.first);
        EXPECT_EQ(two.last, one.last);
        EXPECT_TRUE(two.index == one.index) << "the stored indexes differ";
    }
}

}  // namespace
