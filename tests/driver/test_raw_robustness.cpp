// Bytes of every kind through the reader: the fuzzer's seeds, the inputs it
// once found (fuzz_regressions/), and truncated and corrupted variants of
// the seeds. The reader keeps its promises (see fuzz_reader_run.h) and never
// crashes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fuzz_reader_run.h"
#include "raw_test_util.h"

using namespace orvane_test;

namespace {

// Collects regular files only and sorts them, because directory_iterator order is unspecified.
// Sorting keeps the run order and traces the same everywhere.
std::vector<std::filesystem::path> inputs(const char* dir)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every seed and every stored finding goes through exerciseReader. SCOPED_TRACE names the file in
// any failure.
TEST(Robustness, SeedsAndFoundInputs)
{
    size_t n = 0;
    for (const char* dir : {ORVANE_FUZZ_CORPUS, ORVANE_FUZZ_REGRESSIONS}) {
        for (const auto& file : inputs(dir)) {
            SCOPED_TRACE(file.string());
            orvane_fuzz::exerciseReader(file.string());
            ++n;
        }
    }
    // Fails if fewer than ten inputs were found, so an empty or wrong corpus directory cannot pass
    // unnoticed.
    EXPECT_GE(n, 10u);
}

TEST(Robustness, TruncatedAndCorruptedSeeds)
{
    ScratchDir dir;
    const std::string path = dir.path("mutant.raw");
    // A fixed seed makes every mutant the same on each run.
    std::mt19937 rng(77);
    for (const auto& seed : inputs(ORVANE_FUZZ_CORPUS)) {
        const std::string bytes = bytesOf(seed);
        // A step of 1 + size/40 gives about 40 prefixes per seed, starting with the empty file.
        // For example, a 400-byte seed is cut at 0, 11, 22 and so on up to 396.
        for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 40) {
            writeBytes(path, bytes.substr(0, cut));
            orvane_fuzz::exerciseReader(path);
        }
        // Thirty mutants per seed, each with eight random byte positions overwritten by random
        // values.
        for (int round = 0; round < 30; ++round) {
            std::string mutant = bytes;
            for (int k = 0; k < 8; ++k) mutant[rng() % mutant.size()] = char(rng());
            writeBytes(path, mutant);
            orvane_fuzz::exerciseReader(path);
        }
    }
}

}  // namespace
