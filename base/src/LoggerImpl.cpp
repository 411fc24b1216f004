#include "LoggerImpl.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

constexpr const char *loggerName = "my_logger";
constexpr const char *linePattern = "[%H:%M:%S.%e] [%^%l%$] %v";
constexpr const char *lineEnding = "\r\n";
// Room for a formatted message: 1023 characters and the terminator.
constexpr std::size_t messageBufferSize = 1024;

spdlog::level::level_enum toSpdlogLevel(Logger::LogLevelType level)
{
    switch (static_cast<int>(level)) {
        case Logger::Trace:
            return spdlog::level::trace;
        case Logger::Debug:
            return spdlog::level::debug;
        case Logger::Warn:
            return spdlog::level::warn;
        case Logger::Error:
            return spdlog::level::err;
        case Logger::Critical:
            return spdlog::level::critical;
        default:
            return spdlog::level::info;
    }
}

// The part of `path` after its last '/' or '\'; the whole path if it has neither.
const char *baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const char *backslash = std::strrchr(path, '\\');
    const char *last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

// A colour console logger on standard output, registered in spdlog's
// registry (which also gives it the registry's defaults). Should the registry
// already hold a logger of that name, e.g. one the host program made, ours
// is kept unregistered and shares nothing with the other one.
std::shared_ptr<spdlog::logger> createLogger()
{
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
    auto logger = std::make_shared<spdlog::logger>(loggerName, std::move(sink));
    try {
        spdlog::initialize_logger(logger);
    } catch (const spdlog::spdlog_ex &) {
        // Name taken: the defaults are applied, only the registration failed.
    }
    return logger;
}

}  // namespace

LoggerImpl::LoggerImpl() : minLevel(Logger::Debug), logger(createLogger())
{
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        linePattern, spdlog::pattern_time_type::local, lineEnding));
    logger->set_level(spdlog::level::debug);
}

void LoggerImpl::setLevel(Logger::LogLevelType level)
{
    logger->set_level(toSpdlogLevel(level));
}

void LoggerImpl::log(Logger::LogLevelType level, const char *file, int line, const char *format,
                     std::va_list args)
{
    if (static_cast<int>(level) < static_cast<int>(minLevel)) {
        return;
    }

    char message[messageBufferSize];
    if (std::vsnprintf(message, sizeof message, format, args) < 0) {
        message[0] = '\0';  // encoding error: the buffer's content is undefined
    }

    const spdlog::level::level_enum spdlogLevel = toSpdlogLevel(level);
    if (spdlogLevel == spdlog::level::debug || spdlogLevel == spdlog::level::trace) {
        logger->log(spdlogLevel, "[{}]:[{}]:{}", baseName(file), line, message);
    } else {
        // Passed as it stands: braces in the message are not format fields.
        logger->log(spdlogLevel, spdlog::string_view_t(message));
    }
}

}  // namespace orvane
