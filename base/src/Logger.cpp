#include "orvane/Logger.h"

#include "LoggerImpl.h"

#include <cstdarg>

namespace orvane {

namespace {

// Instance() is defined in the header. Referring to it here gives the library
// its own out-of-line copy and with it the single static instance and its
// initialisation guard, which every module calling Instance() then shares.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((used))
#endif
Logger &(*const instanceFunction)() = &Logger::Instance;

}  // namespace

Logger::Logger() : impl(new LoggerImpl), logLevel(Info) {}

Logger::~Logger()
{
    delete impl;
    impl = nullptr;
}

Logger::LogLevelType Logger::getLogLevel()
{
    return logLevel;
}

void Logger::setLogLevel(LogLevelType level)
{
    logLevel = level;
    impl->setLevel(level);
}

void Logger::log_(LogLevelType level, const char *file, int line, const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    impl->log(level, file, line, format, args);
    va_end(args);
}

}  // namespace orvane
