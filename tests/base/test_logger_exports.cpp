// The dynamic symbol table of libOrvaneBase: the class orvane::Logger is
// exported, its implementation and the spdlog and fmt code inside are not.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// Demangled names of the library's defined dynamic symbols.
std::set<std::string> definedSymbols()
{
    const ChildResult result = runChild(NM_PROGRAM, {"-D", "--defined-only", "-C", ORVANE_BASE_LIBRARY});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::set<std::string> names;
    std::istringstream in(result.output);
    std::string line;
    while (std::getline(in, line)) {
        // "<address> <type> <name>", the name possibly holding blanks.
        const std::size_t type = line.find(' ');
        if (type != std::string::npos && type + 3 <= line.size()) {
            names.insert(line.substr(type + 3));
        }
    }
    return names;
}

TEST(LoggerExports, ExactlyTheLoggerClassIsExported)
{
    const std::set<std::string> expected = {
        "orvane::Logger::Instance()",
        "orvane::Logger::Logger()",
        "orvane::Logger::~Logger()",
        "orvane::Logger::getLogLevel()",
        "orvane::Logger::setLogLevel(orvane::Logger::LogLevelType)",
        "orvane::Logger::log_(orvane::Logger::LogLevelType, char const*, int, char const*, ...)",
        "orvane::Logger::Instance()::instance",
        "guard variable for orvane::Logger::Instance()::instance",
    };
    EXPECT_EQ(definedSymbols(), expected);
}

TEST(LoggerExports, NoImplementationOrLibraryCodeLeaks)
{
    for (const std::string &name : definedSymbols()) {
        EXPECT_EQ(name.find("LoggerImpl"), std::string::npos) << name;
        EXPECT_EQ(name.find("spdlog"), std::string::npos) << name;
        EXPECT_EQ(name.find("fmt::"), std::string::npos) << name;
        EXPECT_EQ(name.find("std::"), std::string::npos) << name;
    }
}

// fmt is used from its shared library, not compiled into ours.
TEST(LoggerExports, FmtComesFromItsSharedLibrary)
{
    const ChildResult result = runChild(NM_PROGRAM, {"-D", "--undefined-only", "-C", ORVANE_BASE_LIBRARY});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(" fmt::"), std::string::npos) << result.output;
}

}  // namespace
