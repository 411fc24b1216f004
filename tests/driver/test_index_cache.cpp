// The index cache: a second open of an unchanged file takes its index from
// the cache; a changed file, or a broken entry, is scanned again; the cache
// can be turned off, cannot break an open, and its folder stays bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "index_cache_env.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

using namespace orvane_test;
namespace fs = std::filesystem;

namespace {

struct Summary {
    uint64_t count = 0, first = 0, last = 0;
    bool operator==(const Summary& o) const { return count == o.count && first == o.first && last == o.last; }
    bool operator!=(const Summary& o) const { return !(*this == o); }
};

Summary open(const std::string& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    reader->loadFile();
    Summary s;
    s.count = reader->getEventCount();
    reader->getStartTimestamp(s.first);
    reader->getEndTimestamp(s.last);
    return s;
}

std::ostream& operator<<(std::ostream& os, const Summary& s)
{
    return os << "{count " << s.count << ", first " << s.first << ", last " << s.last << "}";
}

// Overwrites bytes of a file in place.
void patch(const std::string& path, uint64_t at, const std::string& bytes)
{
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(at));
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readAllBytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Single events: ADDR_Y 1 and ADDR_X words, which add events wherever they land.
std::string extraEvents(size_t words)
{
    std::string s = words16({0x0001});
    for (size_t i = 1; i < words; ++i) s += words16({0x2005});
    return s;
}

class IndexCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // About 10 MB: large enough to be cached.
        orvane::testing::SyntheticStreamOptions o;
        o.eventsPerSecond = 10e6;
        o.seed = 5;
        orvane::testing::StreetMixEvt3 mix(o);
        std::string words;
        mix.next(350000, words);
        path = dir.path("rec.raw");
        writeBytes(path, orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720) + words);
        size = fs::file_size(path);
        cacheDir = dir.path("cache");
    }
    Summary scanned()
    {
        IndexCacheEnv off("");
        return open(path);
    }

    ScratchDir dir;
    std::string path, cacheDir;
    uint64_t size = 0;
};

TEST_F(IndexCache, SecondOpenTakesTheIndexFromTheCache)
{
    IndexCacheEnv env(cacheDir);
    const Summary first = open(path);
    ASSERT_GT(first.count, 1000000u);
    ASSERT_EQ(cacheEntries(cacheDir).size(), 1u);
    EXPECT_EQ(open(path), first);

    // Change the middle of the data but keep size, time and both ends: the
    // key is the same, so the entry is used (a scan would count the new events).
    const auto modified = fs::last_write_time(path);
    patch(path, size / 2 & ~uint64_t(1), extraEvents(1000));
    fs::last_write_time(path, modified);
    EXPECT_EQ(open(path), first);
    EXPECT_NE(scanned(), first);
}

TEST_F(IndexCache, AChangedFileIsScannedAgain)
{
    IndexCacheEnv env(cacheDir);
    const Summary original = open(path);
    struct Change {
        const char* name;
        void (*apply)(const std::string& path, uint64_t size);
    };
    const Change changes[] = {
        {"appended",
         [](const std::string& p, uint64_t) {
             std::ofstream f(p, std::ios::binary | std::ios::app);
             const std::string more = extraEvents(5000);
             f.write(more.data(), std::streamsize(more.size()));
         }},
        {"newer_time",
         [](const std::string& p, uint64_t) {
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1));
         }},
        {"last_64_kb_same_time",
         [](const std::string& p, uint64_t size) {
             const auto t = fs::last_write_time(p);
             patch(p, (size - 40000) & ~uint64_t(1), extraEvents(100));
             fs::last_write_time(p, t);
         }},
        {"first_64_kb_same_time",
         [](const std::string& p, uint64_t) {
             const auto t = fs::last_write_time(p);
             patch(p, 30000, extraEvents(100));
             fs::last_write_time(p, t);
         }},
    };
    for (const Change& c : changes) {
        SetUp();  // a fresh recording
        env.use(cacheDir);
        ASSERT_EQ(open(path), original);  // from the cache
        // Events in the middle, which the key does not see, show whether the file is scanned again.
        const auto t = fs::last_write_time(path);
        patch(path, size / 2 & ~uint64_t(1), extraEvents(1000));
        fs::last_write_time(path, t);
        c.apply(path, size);
        const Summary expected = scanned();
        env.use(cacheDir);
        EXPECT_NE(expected, original) << c.name;
        EXPECT_EQ(open(path), expected) << c.name;
    }
}

TEST_F(IndexCache, ABrokenEntryIsIgnoredAndRebuilt)
{
    IndexCacheEnv env(cacheDir);
    const Summary expected = open(path);
    ASSERT_EQ(cacheEntries(cacheDir).size(), 1u);
    const fs::path entry = cacheEntries(cacheDir)[0];
    const std::string good = readAllBytes(entry);
    struct Damage {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    std::string random(good.size(), '\0');
    std::mt19937 rng(3);
    for (char& c : random) c = char(rng());
    const Damage damages[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"one_byte_short", good.substr(0, good.size() - 1)},
        {"one_bit_flipped", flipped},
        {"empty", ""},
        {"random_bytes", random},
        {"longer", good + "x"},
    };
    for (const Damage& d : damages) {
        writeBytes(entry.string(), d.bytes);
        EXPECT_EQ(open(path), expected) << d.name;
        EXPECT_EQ(readAllBytes(entry), good) << d.name << ": the entry is written again";
    }
}

TEST_F(IndexCache, SeeksFromACachedIndexMatchAScannedOne)
{
    IndexCacheEnv env(cacheDir);
    open(path);
    auto cached = orvane::DvsFileReader::createFileReader(path);
    cached->loadFile();
    env.use("");
    auto scanned = orvane::DvsFileReader::createFileReader(path);
    scanned->loadFile();
    uint64_t first = 0, last = 0;
    scanned->getStartTimestamp(first);
    scanned->getEndTimestamp(last);
    std::mt19937_64 rng(8);
    for (int i = 0; i < 25; ++i) {
        const uint64_t t = first + rng() % (last - first + 1);
        ASSERT_TRUE(cached->seekTime(t));
        ASSERT_TRUE(scanned->seekTime(t));
        auto a = cached->readNextSlice(5000);
        auto b = scanned->readNextSlice(5000);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(sameEvents(*a, *b)) << "seek to " << t;
    }
}

TEST_F(IndexCache, OffOrUnwritableChangesNothingElse)
{
    {
        IndexCacheEnv off("");
        setEnvironment("ORVANE_INDEX_CACHE_DIR", cacheDir);  // a folder, but the cache is off
        const Summary s = open(path);
        EXPECT_GT(s.count, 0u);
        EXPECT_TRUE(cacheEntries(cacheDir).empty());
    }
    const Summary expected = scanned();
    // The folder cannot be made: a file stands where it would be.
    const std::string blocked = dir.path("blocked");
    writeBytes(blocked, "not a folder");
    IndexCacheEnv env(blocked + "/cache");
    EXPECT_EQ(open(path), expected);
    EXPECT_EQ(open(path), expected);
}

TEST_F(IndexCache, TheFolderStaysUnder100MB)
{
    IndexCacheEnv env(cacheDir);
    fs::create_directories(cacheDir);
    // Entries of other recordings, 45 MB each (sparse), oldest first.
    const auto now = fs::file_time_type::clock::now();
    const char* names[] = {"0000000000000001.idx", "0000000000000002.idx", "0000000000000003.idx"};
    for (int i = 0; i < 3; ++i) {
        const std::string p = (fs::path(cacheDir) / names[i]).string();
        writeBytes(p, "x");
        fs::resize_file(p, uint64_t(45) << 20);
        fs::last_write_time(p, now - std::chrono::hours(3 - i));
    }
    const std::string other = (fs::path(cacheDir) / "notes.txt").string();  // not an entry: left alone
    writeBytes(other, "keep");
    open(path);
    EXPECT_FALSE(fs::exists(fs::path(cacheDir) / names[0]));
    EXPECT_TRUE(fs::exists(fs::path(cacheDir) / names[1]));
    EXPECT_TRUE(fs::exists(fs::path(cacheDir) / names[2]));
    EXPECT_TRUE(fs::exists(other));
    uint64_t total = 0;
    for (const auto& e : cacheEntries(cacheDir)) total += fs::file_size(e);
    EXPECT_LE(total, uint64_t(100) << 20);
    EXPECT_EQ(cacheEntries(cacheDir).size(), 3u);  // ours and the two newer ones
}

}  // namespace
