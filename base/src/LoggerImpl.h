#pragma once

#include "orvane/Logger.h"

#include <cstdarg>
#include <memory>

namespace spdlog {
class logger;
}

namespace orvane {

// The spdlog side of Logger; not exported.
class LoggerImpl {
public:
    LoggerImpl();

    void setLevel(Logger::LogLevelType level);
    void log(Logger::LogLevelType level, const char *file, int line, const char *format, std::va_list args);

private:
    Logger::LogLevelType minLevel;
    std::shared_ptr<spdlog::logger> logger;
};

}  // namespace orvane
