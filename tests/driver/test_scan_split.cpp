// loadFile's pass split over two threads: the index it stores (through the
// index cache, byte for byte), the count and the times are those of the
// pass on one thread, whatever the data holds on either side of the split.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "index_cache_env.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;

namespace {

void put(std::string& s, uint16_t w)
{
    s.push_back(char(w & 0xFF));
    s.push_back(char(w >> 8));
}

// Random EVT 3.0 words of every type; time highs climb, fall a little or
// jump. Without `timeHighs` no TIME_HIGH at all, without `events` no event.
std::string randomWords(uint32_t seed, size_t n, bool timeHighs = true, bool events = true)
{
    std::mt19937 rng(seed);
    std::string s;
    uint32_t timeHigh = 5;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = rng() % 1000;
        uint16_t w;
        if (r < 200)
            w = uint16_t(0x0000 | (rng() & 0xFFF));
        else if (r < 450)
            w = uint16_t((events ? 0x2000 : 0x3000) | (rng() & 0xFFF));
        else if (r < 550)
            w = uint16_t(0x3000 | (rng() & 0xFFF));
        else if (r < 750)
            w = uint16_t((events ? 0x4000 : 0x6000) | (rng() & 0xFFF));
        else if (r < 900 || (r < 930 && !timeHighs))
            w = uint16_t(0x6000 | (rng() & 0xFFF));
        else if (r < 930) {
            const uint32_t k = rng() % 10;
            timeHigh = k < 7 ? timeHigh + 1 : k < 9 ? timeHigh - (rng() % 40) : rng();
            w = uint16_t(0x8000 | (timeHigh & 0xFFF));
        } else
            w = uint16_t((0x7 + rng() % 9) << 12 | (rng() & 0xFFF));
        put(s, w);
    }
    return s;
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
        {"street_mix",
         [] {
             orvane::testing::SyntheticStreamOptions o;
             o.eventsPerSecond = 20e6;
             o.startUs = (uint64_t(1) << 24) - 80000;  // across a 24-bit wrap
             orvane::testing::StreetMixEvt3 mix(o);
             std::string words;
             mix.next(200000, words);
             return words;
         }()},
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
