// The orvane-raw command-line tool: generate, info, csv and its errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "orvane/raw_writer.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// Outcome of one tool run; exitCode stays -1 when popen fails or when the child did not exit
// normally, and out and err keep whatever was read before that.
Result run(const std::string& args, const ScratchDir& dir)
{
    // Each run overwrites this same stderr.txt, which is why ConvertRoundTripsThroughEveryFormat
    // drops that name before comparing folder listings.
    const std::string errPath = dir.path("stderr.txt");
    const std::string command = std::string(ORVANE_RAW_TOOL) + " " + args + " 2>" + errPath;
    Result r{-1, {}, {}};
    // popen hands the string to the shell, so the "2>" redirection in command is carried out by
    // the shell, not by this code.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the shell and returns its wait status; WIFEXITED and WEXITSTATUS turn it
    // into the exit code, and a child ended by a signal maps to -1.
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The stderr file is read only after pclose, when the shell has finished writing it; if it
    // cannot be opened, err stays empty.
    std::FILE* e = std::fopen(errPath.c_str(), "rb");
    if (e) {
        while ((n = std::fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
        std::fclose(e);
    }
    return r;
}

// Returns the first line that starts with key, since rfind from position 0 can only match a
// prefix, or "" when no line does; the info checks below compare whole lines found this way.
std::string lineWith(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return line;
    return "";
}

// Relies on the generate command producing exactly the events that syntheticEvents returns for the
// same seed and rate, in every format, so that a single expected CSV serves all three files.
TEST(OrvaneRawTool, GeneratedRecordingsAgreeAcrossEncodings)
{
    ScratchDir dir;
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 50000;
    o.seed = 9;
    const std::vector<orvane::Event2D> events = orvane::testing::syntheticEvents(o, 200000);
    ASSERT_FALSE(events.empty());
    std::string expectedCsv;
    // Each CSV line is x,y,polarity as 0 or 1,timestamp, the same layout that the csv command
    // prints.
    for (const auto& e : events)
        expectedCsv += std::to_string(e.x) + "," + std::to_string(e.y) + "," +
                       std::to_string(e.polarity ? 1 : 0) + "," + std::to_string(e.timestamp) + "\n";
    for (const char* format : {"evt3", "evt2", "evt21"}) {
        const std::string file = dir.path(std::string("g-") + format + ".raw");
        const Result g =
            run("generate " + file + " --seconds 0.2 --rate 50000 --seed 9 --format " + format, dir);
        ASSERT_EQ(g.exitCode, 0) << g.err;
        const Result info = run("info " + file, dir);
        ASSERT_EQ(info.exitCode, 0) << info.err;
        // find instead of lineWith: the geometry line only has to contain this text.
        EXPECT_NE(info.out.find("geometry:    1280x720"), std::string::npos) << info.out;
        // Labels are padded so that values start at the same column, e.g. "events:" followed by
        // six spaces.
        EXPECT_EQ(lineWith(info.out, "events:"), "events:      " + std::to_string(events.size())) << info.out;
        EXPECT_EQ(lineWith(info.out, "first:"),
                  "first:       " + std::to_string(events.front().timestamp) + " us");
        EXPECT_EQ(lineWith(info.out, "last:"),
                  "last:        " + std::to_string(events.back().timestamp) + " us");
        // Only the presence of the peak rate line is checked here; its value is covered by
        // PeakRateIsNeverBelowTheMean.
        EXPECT_NE(lineWith(info.out, "peak rate:"), "");
        const Result csv = run("csv " + file, dir);
        ASSERT_EQ(csv.exitCode, 0) << csv.err;
        EXPECT_EQ(csv.out, expectedCsv) << format;
    }
}

TEST(OrvaneRawTool, CsvRangeIsInclusive)
{
    ScratchDir dir;
    const std::string file = dir.path("r.raw");
    // The events are given as x, y, polarity, timestamp, matching the order of the fields in the
    // CSV lines below.
    ASSERT_TRUE(orvane::writeRawFile(file, {{1, 2, 1, 10}, {3, 4, 0, 20}, {5, 6, 1, 30}, {7, 8, 0, 40}}));
    // Both bounds are included: the events at exactly 20 and 30 are printed.
    EXPECT_EQ(run("csv " + file + " --from 20 --to 30", dir).out, "3,4,0,20\n5,6,1,30\n");
    EXPECT_EQ(run("csv " + file + " --from 21", dir).out, "5,6,1,30\n7,8,0,40\n");
    EXPECT_EQ(run("csv " + file + " --to 10", dir).out, "1,2,1,10\n");
    // A --from beyond the last event is not an error: the run exits with 0 and prints nothing.
    const Result beyond = run("csv " + file + " --from 41", dir);
    EXPECT_EQ(beyond.exitCode, 0);
    EXPECT_EQ(beyond.out, "");
}

TEST(OrvaneRawTool, CsvLimitAndHeader)
{
    ScratchDir dir;
    const std::string file = dir.path("r.raw");
    ASSERT_TRUE(orvane::writeRawFile(file, {{1, 2, 1, 10}, {3, 4, 0, 20}, {5, 6, 1, 30}, {7, 8, 0, 40}}));
    struct Case {
        std::string args;
        std::string expected;
    };
    // --limit 0 prints nothing, a limit above the four events prints all of them, the header line
    // does not count toward the limit, the header is printed even when no event matches, and the
    // order of options does not matter.
    const Case cases[] = {
        {"--limit 2", "1,2,1,10\n3,4,0,20\n"},
        {"--limit 0", ""},
        {"--limit 9", "1,2,1,10\n3,4,0,20\n5,6,1,30\n7,8,0,40\n"},
        {"--from 20 --limit 1", "3,4,0,20\n"},
        {"--from 20 --to 30 --limit 5", "3,4,0,20\n5,6,1,30\n"},
        {"--header --limit 1", "x,y,p,t\n1,2,1,10\n"},
        {"--limit 1 --header --from 40", "x,y,p,t\n7,8,0,40\n"},
        {"--header --from 41", "x,y,p,t\n"},
    };
    for (const Case& c : cases) {
        const Result r = run("csv " + file + " " + c.args, dir);
        EXPECT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.args;
    }
}

// --limit stops in the middle of a dense slice, in every encoding.
TEST(OrvaneRawTool, CsvLimitIsExactInEveryEncoding)
{
    ScratchDir dir;
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 1e6;
    o.seed = 3;
    const std::vector<orvane::Event2D> events = orvane::testing::syntheticEvents(o, 30000);
    // 12345 events must exist so that the limit falls inside the recording, where the tool has to
    // stop part way through what it has decoded.
    ASSERT_GT(events.size(), 12345u);
    std::string expected = "x,y,p,t\n";
    for (size_t i = 0; i < 12345; ++i)
        expected += std::to_string(events[i].x) + "," + std::to_string(events[i].y) + "," +
                    std::to_string(events[i].polarity ? 1 : 0) + "," + std::to_string(events[i].timestamp) +
                    "\n";
    // The same events are written once per encoding with writeRawFile, and each file must yield
    // exactly the first 12345 of them.
    for (const auto& [name, encoding] :
         {std::pair<const char*, orvane::RawEncoding>{"evt3", orvane::RawEncoding::Evt3},
          {"evt2", orvane::RawEncoding::Evt2},
          {"evt21", orvane::RawEncoding::Evt21}}) {
        const std::string file = dir.path(std::string("d-") + name + ".raw");
        ASSERT_TRUE(orvane::writeRawFile(file, events, encoding));
        const Result r = run("csv " + file + " --header --limit 12345", dir);
        EXPECT_EQ(r.exitCode, 0) << name;
        EXPECT_EQ(r.out, expected) << name;
    }
}

// Parses the number that follows key on its line; std::stod skips the padding spaces and stops at
// the first character that cannot be part of a number, so a trailing unit is ignored. A missing
// line gives -1, which fails the mean > 0 assertion.
double rateOn(const std::string& text, const std::string& key)
{
    const std::string line = lineWith(text, key);
    return line.empty() ? -1 : std::stod(line.substr(key.size()));
}

struct RateCase {
    const char* name;
    std::vector<orvane::Event2D> events;
};

// The peak rate is never below the mean: a window that the recording covers
// only in part (a recording shorter than one window, or its last window)
// counts over the time it covers.
TEST(OrvaneRawTool, PeakRateIsNeverBelowTheMean)
{
    // t runs from 0 to 8800 in steps of 40, which is 8800 / 40 + 1 = 221 events, with x cycling
    // through t % 640.
    std::vector<orvane::Event2D> shortBurst;  // 8.8 ms, 221 events
    for (uint64_t t = 0; t <= 8800; t += 40) shortBurst.emplace_back(uint16_t(t % 640), 5, 1, t);
    std::vector<orvane::Event2D> denseTail;  // quiet, then a burst in the last 2 ms
    // 67 quiet events at 0, 1000, ..., 66000, then 1001 events every 2 us from 98000 to 100000.
    for (uint64_t t = 0; t < 66666; t += 1000) denseTail.emplace_back(1, 1, 0, t);
    for (uint64_t t = 98000; t <= 100000; t += 2) denseTail.emplace_back(2, 2, 1, t);
    const RateCase cases[] = {
        {"shorter than one window", shortBurst},
        {"burst in a partly covered last window", denseTail},
        {"last event on a window boundary", {{1, 1, 1, 0}, {2, 2, 0, 33333}}},
    };
    ScratchDir dir;
    for (const RateCase& c : cases) {
        const std::string file = dir.path("rate.raw");
        ASSERT_TRUE(orvane::writeRawFile(file, c.events)) << c.name;
        const Result info = run("info " + file, dir);
        ASSERT_EQ(info.exitCode, 0) << info.err;
        const double mean = rateOn(info.out, "mean rate:");
        const double peak = rateOn(info.out, "peak rate:");
        ASSERT_GT(mean, 0) << c.name << "\n" << info.out;
        // The 0.1% slack covers rounding in the printed rates.
        EXPECT_GE(peak, mean * 0.999) << c.name << "\n" << info.out;
        // Upper bound: every event counted over the shorter of the recording's span and one 33333
        // us window. For the short burst that gives 221 * 1e6 / 8800, about 25114 events/s; for
        // the boundary case 2 * 1e6 / 33333, about 60.
        const double duration = double(c.events.back().timestamp - c.events.front().timestamp);
        EXPECT_LE(peak, double(c.events.size()) * 1e6 / std::min(duration, 33333.0) * 1.001) << c.name << "\n"
                                                                                             << info.out;
    }
}

// Without a geometry in the header, info says how far the events reach.
TEST(OrvaneRawTool, GeometryFromTheEventsWhenTheHeaderHasNone)
{
    ScratchDir dir;
    const std::string file = dir.path("nogeometry.raw");
    const std::vector<orvane::Event2D> events{{3, 4, 1, 10}, {639, 17, 0, 20}, {100, 479, 1, 30}};
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The header has only the format line and the end marker, so it gives no geometry; the
        // expected reach, x 639 and y 479, is the largest x and the largest y among the three
        // events.
        const std::string data =
            "% evt 3.0\n% end\n" + orvane::encodeRawEvents(events, orvane::RawEncoding::Evt3);
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
        std::fclose(f);
    }
    const Result info = run("info " + file, dir);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(lineWith(info.out, "geometry:"),
              "geometry:    not in the header; the events reach x 639, y 479")
        << info.out;
    EXPECT_EQ(lineWith(info.out, "events:"), "events:      3");
}

// convert: every format and back gives the same events, a time range
// keeps the events within it, and a failed conversion leaves no file.
TEST(OrvaneRawTool, ConvertRoundTripsThroughEveryFormat)
{
    ScratchDir dir;
    const std::string source = dir.path("source.raw");
    // The source uses the tool's default format, and its CSV output is the reference that every
    // conversion is compared against.
    ASSERT_EQ(run("generate " + source + " --seconds 1 --rate 20000 --seed 4", dir).exitCode, 0);
    const Result original = run("csv " + source, dir);
    ASSERT_EQ(original.exitCode, 0) << original.err;
    ASSERT_FALSE(original.out.empty());
    // The extension picks the output format, except for "named", which has none and relies on
    // --format npy; aedat4 is tried with default, zstd and no compression.
    const struct {
        const char* out;
        const char* options;
    } cases[] = {
        {"a.aedat4", ""},
        {"zstd.aedat4", " --compression zstd"},
        {"plain.aedat4", " --compression none"},
        {"a.dat", ""},
        {"a.h5", ""},
        {"a.npy", ""},
        {"a.csv", ""},
        {"a.raw", ""},
        {"named", " --format npy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string converted = dir.path(c.out);
        const Result to = run("convert " + source + " " + converted + c.options, dir);
        ASSERT_EQ(to.exitCode, 0) << to.err;
        const Result read = run("csv " + converted, dir);
        ASSERT_EQ(read.exitCode, 0) << read.err;
        // Comparing with == inside EXPECT_TRUE keeps a mismatch report from printing both full CSV
        // outputs.
        EXPECT_TRUE(read.out == original.out);
        const std::string back = dir.path(std::string(c.out) + ".back.raw");
        // Converting back to .raw and printing that file checks the reading side of each format as
        // well as its writing.
        ASSERT_EQ(run("convert " + converted + " " + back, dir).exitCode, 0);
        EXPECT_TRUE(run("csv " + back, dir).out == original.out);
    }

    // --from and --to keep the events between them, both included.
    const Result part =
        run("convert " + source + " " + dir.path("part.h5") + " --from 200000 --to 400000", dir);
    ASSERT_EQ(part.exitCode, 0) << part.err;
    // The converted range must match what csv prints for the same --from and --to on the source,
    // so both commands treat the bounds as inclusive.
    EXPECT_TRUE(run("csv " + dir.path("part.h5"), dir).out ==
                run("csv " + source + " --from 200000 --to 400000", dir).out);

    // A conversion that fails leaves nothing behind.
    const auto before = entriesOf(dir.path(""));
    // One conversion fails on an unknown extension and one on an output folder that does not
    // exist; neither may add an entry to the scratch folder.
    EXPECT_NE(run("convert " + source + " " + dir.path("x.mkv"), dir).exitCode, 0);
    EXPECT_NE(run("convert " + source + " " + dir.path("missing/x.npy"), dir).exitCode, 0);
    auto after = entriesOf(dir.path(""));
    // stderr.txt is removed from both listings, because run itself creates it whether or not the
    // conversion succeeds.
    after.erase(std::remove(after.begin(), after.end(), "stderr.txt"), after.end());
    auto expected = before;
    expected.erase(std::remove(expected.begin(), expected.end(), "stderr.txt"), expected.end());
    EXPECT_EQ(after, expected);
}

struct ErrorCase {
    const char* name;
    std::string args;  // {dir} is replaced by the scratch directory
};

// gtest calls this to print a parameter, so a failing case is reported by its name.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrvaneRawErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OrvaneRawErrors, FailWithAMessage)
{
    ScratchDir dir;
    // text.raw exists but does not hold a recording, so cases that use it fail on its content or
    // on their options, not on a missing file.
    writeBytes(dir.path("text.raw"), "just some text\n");
    std::string args = GetParam().args;
    const size_t at = args.find("{dir}");
    // The five-character "{dir}" marker is replaced by the scratch folder's path.
    if (at != std::string::npos) args.replace(at, 5, dir.path(""));
    const Result r = run(args, dir);
    // Every error case must exit with a nonzero code, write a message to stderr and print nothing
    // to stdout.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// The lambda turns each case's name into the test name, so the names must be unique valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, OrvaneRawErrors,
    ::testing::Values(
        ErrorCase{"no_arguments", ""}, ErrorCase{"unknown_command", "split {dir}x.raw"},
        ErrorCase{"info_missing_file", "info {dir}missing.raw"},
        ErrorCase{"info_not_raw", "info {dir}text.raw"},
        ErrorCase{"csv_bad_option", "csv {dir}text.raw --since 5"},
        ErrorCase{"csv_to_before_from", "csv {dir}text.raw --from 9 --to 3"},
        ErrorCase{"csv_limit_without_number", "csv {dir}text.raw --limit"},
        ErrorCase{"csv_negative_limit", "csv {dir}text.raw --limit -3"},
        ErrorCase{"render_without_output", "render {dir}text.raw"},
        ErrorCase{"render_unknown_extension", "render {dir}text.raw {dir}out.mkv"},
        ErrorCase{"render_not_raw", "render {dir}text.raw {dir}out.avi"},
        ErrorCase{"render_zero_fps", "render {dir}text.raw {dir}out.avi --fps 0"},
        ErrorCase{"render_bad_speed", "render {dir}text.raw {dir}out.avi --speed fast"},
        ErrorCase{"render_zero_accumulation", "render {dir}text.raw {dir}out.avi --accumulate 0"},
        ErrorCase{"render_to_before_from", "render {dir}text.raw {dir}out.avi --from 9 --to 3"},
        ErrorCase{"generate_without_rate", "generate {dir}g.raw --seconds 1"},
        ErrorCase{"generate_bad_format", "generate {dir}g.raw --seconds 1 --rate 5 --format evt4"},
        ErrorCase{"generate_negative_seconds", "generate {dir}g.raw --seconds -1 --rate 5"},
        ErrorCase{"generate_unwritable", "generate /nonexistent-orvane/g.raw --seconds 1 --rate 5"},
        ErrorCase{"convert_without_output", "convert {dir}text.raw"},
        ErrorCase{"convert_not_a_recording", "convert {dir}text.raw {dir}out.npy"},
        ErrorCase{"convert_unknown_extension", "convert {dir}text.raw {dir}out.mkv"},
        ErrorCase{"convert_bad_format", "convert {dir}text.raw {dir}out --format mp4"},
        ErrorCase{"convert_compression_not_aedat4", "convert {dir}text.raw {dir}out.npy --compression zstd"},
        ErrorCase{"convert_bad_compression", "convert {dir}text.raw {dir}out.aedat4 --compression gzip"},
        ErrorCase{"convert_to_before_from", "convert {dir}text.raw {dir}out.csv --from 9 --to 3"},
        ErrorCase{"stream_without_id", "info {dir}text.raw --stream"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
