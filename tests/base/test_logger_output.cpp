// What orvane::Logger writes to standard output, read from a child process
// (logger_probe) that drives it.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// Runs logger_probe with the commands as its arguments, so each case starts with a fresh Logger in
// a new process; output mode and environment pass straight to runChild.
ChildResult probe(const std::vector<std::string> &commands, ChildOutput output = ChildOutput::Pipe,
                  const std::vector<std::string> &environment = {})
{
    return runChild(LOGGER_PROBE, commands, output, environment);
}

// Whether `text` starts with a time stamp "[HH:MM:SS.mmm] ".
bool startsWithTimeStamp(const std::string &text)
{
    // Each '0' in the shape stands for any digit and every other character must match exactly, so
    // "[23:59:07.125] " passes and "[2:59:07.125] " fails at index 2, where ':' is found in place
    // of a digit.
    const std::string shape = "[00:00:00.000] ";
    if (text.size() < shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '0' ? !digit : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// Length of "[00:00:00.000] ", the shape checked above; it must stay equal to it so that lines()
// cuts exactly the stamp.
const std::size_t timeStampLength = 15;

// The lines of `output`. A log line must be "[HH:MM:SS.mmm] " + rest + "\r";
// it is returned as its rest. Other lines (the probe's own) come back as they
// are; a line that starts like a log line but is malformed is flagged.
std::vector<std::string> lines(const std::string &output)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            // Output that does not end in a newline is reported in the result, so a cut-off last
            // line fails the comparison rather than vanishing.
            result.push_back("<unterminated: " + output.substr(start) + ">");
            break;
        }
        const std::string line = output.substr(start, end - start);
        // startsWithTimeStamp guarantees at least 15 characters, so back() is valid;
        // "[01:02:03.004] [info] hi\r" becomes "[info] hi".
        if (startsWithTimeStamp(line) && line.back() == '\r') {
            result.push_back(line.substr(timeStampLength, line.size() - timeStampLength - 1));
        } else if (!line.empty() && line[0] == '[') {
            // A line that opens with '[' but lacks the stamp or the closing '\r' is wrapped, so it
            // can never equal an expected line; the probe's own lines such as "level=2" never
            // start with '['.
            result.push_back("<malformed: " + line + ">");
        } else {
            result.push_back(line);
        }
        start = end + 1;
    }
    return result;
}

// One parameterized case: the commands passed to the probe and the exact lines expected after the
// stamps are stripped.
struct OutputCase {
    const char *name;
    std::vector<std::string> commands;
    std::vector<std::string> expected;
};

// gtest prints a failing parameter through this, showing just the case name.
void PrintTo(const OutputCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoggerOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(LoggerOutput, PrintsExpectedLines)
{
    const OutputCase &c = GetParam();
    const ChildResult result = probe(c.commands);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Lines are compared in order, so missing, extra or reordered lines all fail.
    EXPECT_EQ(lines(result.output), c.expected);
}

// 1023 characters is the longest message expected to pass uncut; 1022 shows a shorter one is left
// alone.
const std::string x1022(1022, 'x');
const std::string x1023(1023, 'x');

// Levels go to the probe as numbers: per these cases 0 is trace, 1 debug, 2 info, 3 warning, 4
// error and 5 critical; only debug lines carry the base name and line, and the probe's printf
// command renders as "opened 3 camera 2.5".
const OutputCase outputCases[] = {
    {"DebugLineCarriesBaseNameAndLine",
     {"get", "printf", "1", "D:\\src\\camera.cpp", "42"},
     {"level=2", "[debug] [camera.cpp]:[42]:opened 3 camera 2.5"}},
    {"OtherLevelsPrintMessageOnly",
     {"log", "2", "/src/a.cpp", "10", "info text",
      "log", "3", "/src/a.cpp", "11", "warn text",
      "log", "4", "/src/a.cpp", "12", "error text",
      "log", "5", "/src/a.cpp", "13", "critical text",
      "log", "2", "/src/a.cpp", "14", ""},
     {"[info] info text", "[warning] warn text", "[error] error text", "[critical] critical text",
      "[info] "}},
    {"TracePrintsNothingEvenAtTraceLevel",
     {"log", "0", "t.cpp", "1", "before", "set", "0", "get", "log", "0", "t.cpp", "2", "after", "log", "1",
      "t.cpp", "3", "debug after"},
     {"level=0", "[debug] [t.cpp]:[3]:debug after"}},
    {"WarnLevelKeepsWarningAndAbove",
     {"set", "3",     "get", "log", "1",   "w.cpp", "1",     "d", "log", "2",   "w.cpp", "2",     "i", "log",
      "3",   "w.cpp", "3",   "w",   "log", "4",     "w.cpp", "4", "e",   "log", "5",     "w.cpp", "5", "c"},
     {"level=3", "[warning] w", "[error] e", "[critical] c"}},
    {"LevelAboveCriticalActsAsInfo",
     {"set", "7", "get", "log", "1", "s.cpp", "1", "debug dropped", "log", "6", "s.cpp", "2", "six", "log",
      "2", "s.cpp", "3", "two"},
     {"level=7", "[info] six", "[info] two"}},
    {"NegativeLevelsPrintNothingAndSetInfo",
     {"log", "-1", "n.cpp", "1", "minus one", "set", "-2", "get", "log", "1", "n.cpp", "2", "debug dropped",
      "log", "2", "n.cpp", "3", "info kept"},
     {"level=-2", "[info] info kept"}},
    {"SetLevelBackToDebugPrintsDebugAgain",
     {"set", "4", "log", "1", "b.cpp", "1", "dropped", "set", "1", "log", "1", "b.cpp", "2", "kept"},
     {"[debug] [b.cpp]:[2]:kept"}},
    {"BaseNameAfterLastSeparatorOfEitherKind",
     {"log",
      "1",
      "C:/work/src\\view.cpp",
      "1",
      "m",
      "log",
      "1",
      "C:\\work\\src/view2.cpp",
      "2",
      "m",
      "log",
      "1",
      "plain.cpp",
      "3",
      "m",
      "log",
      "1",
      "src/",
      "4",
      "m",
      "log",
      "1",
      "src\\",
      "5",
      "m",
      "log",
      "1",
      "",
      "6",
      "m"},
     {"[debug] [view.cpp]:[1]:m", "[debug] [view2.cpp]:[2]:m", "[debug] [plain.cpp]:[3]:m",
      "[debug] []:[4]:m", "[debug] []:[5]:m", "[debug] []:[6]:m"}},
    {"BracesInMessageArePrintedAsTheyStand",
     {"log", "2", "f.cpp", "1", "{} {0} {:x} {", "log", "1", "f.cpp", "2", "{}}"},
     {"[info] {} {0} {:x} {", "[debug] [f.cpp]:[2]:{}}"}},
    {"LongMessagesAreCutTo1023Characters",
     {"repeat", "2", "1022", "repeat", "2", "1023", "repeat", "2", "1024", "repeat", "2", "5000", "repeat",
      "1", "2000"},
     {"[info] " + x1022, "[info] " + x1023, "[info] " + x1023, "[info] " + x1023,
      "[debug] [repeat.cpp]:[1]:" + x1023}},
};

// The name generator turns each case's name field into the test name, so names must stay unique
// and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, LoggerOutput, testing::ValuesIn(outputCases),
                         [](const testing::TestParamInfo<OutputCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(LoggerOutputFormat, LineIsTimeLevelMessageAndCrLf)
{
    const ChildResult result = probe({"log", "2", "f.cpp", "1", "hello"});
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_TRUE(startsWithTimeStamp(result.output)) << result.output;
    // The rest must be exactly the level, the message and "\r\n", with nothing before or after.
    EXPECT_EQ(result.output.substr(timeStampLength), "[info] hello\r\n");
    // Offsets 1, 4 and 7 are the hour, minute and second digits of "[HH:MM:SS.mmm]".
    const int hours = std::stoi(result.output.substr(1, 2));
    const int minutes = std::stoi(result.output.substr(4, 2));
    const int seconds = std::stoi(result.output.substr(7, 2));
    EXPECT_LT(hours, 24);
    EXPECT_LT(minutes, 60);
    // 61 leaves room for a leap second.
    EXPECT_LT(seconds, 61);
}

TEST(LoggerOutputFormat, NoColoursWhenOutputIsNotATerminal)
{
    // TERM names a colour terminal, yet a pipe is expected to receive no escape byte 0x1b at all.
    const ChildResult result =
        probe({"log", "4", "f.cpp", "1", "plain"}, ChildOutput::Pipe, {"TERM=xterm-256color"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("[error] plain\r\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
}

TEST(LoggerOutputFormat, LevelNameColouredOnATerminal)
{
    // Same TERM but a pseudo-terminal, where the level name is expected in colour.
    const ChildResult result =
        probe({"log", "2", "f.cpp", "1", "shown"}, ChildOutput::Terminal, {"TERM=xterm-256color"});
    ASSERT_EQ(result.exitCode, 0);
    // Only the level name is coloured (green for info), the message is not.
    EXPECT_NE(result.output.find("] [\x1b[32minfo\x1b[m] shown\r\n"), std::string::npos) << result.output;
}

TEST(LoggerConcurrency, TwoThreadsWriteOnlyWholeLines)
{
    constexpr int perThread = 10000;
    const ChildResult result = probe({"threads", std::to_string(perThread)});
    ASSERT_EQ(result.exitCode, 0);

    const std::vector<std::string> got = lines(result.output);
    // 20000 lines in all: a line torn apart or two lines run together would change the count or
    // fail the text checks below.
    ASSERT_EQ(got.size(), 2u * perThread);
    int next[2] = {0, 0};
    for (const std::string &line : got) {
        // Each thread's lines arrive whole and in its own order.
        const int thread = line.compare(0, 15, "[info] thread B") == 0 ? 1 : 0;
        const std::string expected =
            std::string("[info] thread ") + "AB"[thread] + " line " + std::to_string(next[thread]);
        ASSERT_EQ(line, expected);
        ++next[thread];
    }
    // Both counters reaching 10000 shows no line of either thread went missing.
    EXPECT_EQ(next[0], perThread);
    EXPECT_EQ(next[1], perThread);
}

TEST(LoggerRegistry, RegistersItsLoggerAndKeepsOneInstance)
{
    // Neither command logs, so only the probe's two report lines are expected.
    const ChildResult result = probe({"instance", "registry"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(lines(result.output), (std::vector<std::string>{"same_instance=yes", "registered=yes"}));
}

// A logger of the same name already registered by the host program must not
// keep the instance from being created, and the two must not share anything.
TEST(LoggerRegistry, NameAlreadyTakenStillGivesOwnLogger)
{
    // occupy runs before anything touches Instance(), registering a foreign "my_logger"; set 3
    // then drops the info line "dropped", and the registry report expects the foreign logger still
    // registered with 0 bytes received.
    const ChildResult result =
        probe({"occupy",   "instance", "log",   "2", "o.cpp", "1",   "ours",    "printf", "1",
               "/x/o.cpp", "7",        "set",   "3", "log",   "2",   "o.cpp",   "2",      "dropped",
               "log",      "4",        "o.cpp", "3", "error", "get", "registry"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(lines(result.output),
              (std::vector<std::string>{"same_instance=yes", "[info] ours",
                                        "[debug] [o.cpp]:[7]:opened 3 camera 2.5", "[error] error", "level=3",
                                        "registered=yes", "registry_holds_foreign=yes", "foreign_bytes=0"}));
}

}  // namespace
