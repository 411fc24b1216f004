// Drives orvane::Logger from the command line so that tests can read what it
// writes to standard output. Commands run in order:
//   occupy                   register a foreign spdlog logger named "my_logger"
//                            (before the first use of the logger)
//   set LEVEL                setLogLevel(LEVEL)
//   get                      prints "level=N"
//   log LEVEL FILE LINE TEXT log_(LEVEL, FILE, LINE, "%s", TEXT)
//   printf LEVEL FILE LINE   log_(LEVEL, FILE, LINE, "opened %d %s %.1f", 3, "camera", 2.5)
//   repeat LEVEL COUNT       logs a message of COUNT 'x' characters
//   threads COUNT            two threads log COUNT lines each ("thread T line I")
//   registry                 prints whether spdlog's registry holds "my_logger",
//                            whether that is the foreign logger and how many
//                            bytes the foreign logger received
//   instance                 prints whether Instance() keeps returning one object
#include "orvane/Logger.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using orvane::Logger;

Logger::LogLevelType level(const char *text)
{
    return static_cast<Logger::LogLevelType>(std::atoi(text));
}

std::ostringstream foreignOutput;
std::shared_ptr<spdlog::logger> foreignLogger;

void print(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void logLines(char thread, int count)
{
    for (int i = 0; i < count; ++i) {
        Logger::Instance().log_(Logger::Info, __FILE__, __LINE__, "thread %c line %d", thread, i);
    }
}

bool needs(int argc, int index, int count)
{
    if (index + count >= argc) {
        std::fprintf(stderr, "missing arguments\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        if (command == "occupy") {
            auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(foreignOutput);
            foreignLogger = std::make_shared<spdlog::logger>("my_logger", sink);
            foreignLogger->set_pattern("foreign %v");
            foreignLogger->set_level(spdlog::level::trace);
            spdlog::register_logger(foreignLogger);
        } else if (command == "set" && needs(argc, i, 1)) {
            Logger::Instance().setLogLevel(level(argv[i + 1]));
            i += 1;
        } else if (command == "get") {
            print("level=" + std::to_string(static_cast<int>(Logger::Instance().getLogLevel())));
        } else if (command == "log" && needs(argc, i, 4)) {
            Logger::Instance().log_(level(argv[i + 1]), argv[i + 2], std::atoi(argv[i + 3]), "%s",
                                    argv[i + 4]);
            i += 4;
        } else if (command == "printf" && needs(argc, i, 3)) {
            Logger::Instance().log_(level(argv[i + 1]), argv[i + 2], std::atoi(argv[i + 3]),
                                    "opened %d %s %.1f", 3, "camera", 2.5);
            i += 3;
        } else if (command == "repeat" && needs(argc, i, 2)) {
            const std::string message(static_cast<std::size_t>(std::atoi(argv[i + 2])), 'x');
            Logger::Instance().log_(level(argv[i + 1]), "repeat.cpp", 1, "%s", message.c_str());
            i += 2;
        } else if (command == "threads" && needs(argc, i, 1)) {
            const int count = std::atoi(argv[i + 1]);
            std::thread a(logLines, 'A', count);
            std::thread b(logLines, 'B', count);
            a.join();
            b.join();
            i += 1;
        } else if (command == "registry") {
            const auto registered = spdlog::get("my_logger");
            print(std::string("registered=") + (registered ? "yes" : "no"));
            if (foreignLogger) {
                print(std::string("registry_holds_foreign=") + (registered == foreignLogger ? "yes" : "no"));
                print("foreign_bytes=" + std::to_string(foreignOutput.str().size()));
            }
        } else if (command == "instance") {
            Logger *first = &Logger::Instance();
            print(std::string("same_instance=") + (first == &Logger::Instance() ? "yes" : "no"));
        } else {
            std::fprintf(stderr, "bad command: %s\n", command.c_str());
            return 2;
        }
    }
    return 0;
}
