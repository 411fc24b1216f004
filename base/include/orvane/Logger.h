#pragma once

#include "orvane/OrvaneBaseExport.h"

namespace orvane {

class LoggerImpl;

// The process-wide logger: one formatted line per call on standard output,
// "[HH:MM:SS.mmm] [level] message", the level name coloured when standard
// output is a console.
class ORVANE_BASE_EXPORT Logger {
public:
    enum LogLevelType : int {
        Trace = 0,
        Debug = 1,
        Info = 2,
        Warn = 3,
        Error = 4,
        Critical = 5,
    };

    // The single instance. Defined here so that its static lives in the
    // library and every module that calls it reaches the same object.
    ORVANE_BASE_INLINE_EXPORT static Logger &Instance()
    {
        static Logger instance;
        return instance;
    }

    ~Logger();

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // The level last given to setLogLevel(); Info until then.
    LogLevelType getLogLevel();

    // Sets the threshold of the output: Debug to Critical as given, any other
    // value behaves as Info. Trace calls never print.
    void setLogLevel(LogLevelType level);

    // Writes one line: `format` and the arguments follow printf. Debug lines
    // carry the base name of `file` and `line`; the other levels print the
    // message alone; a message is cut to 1023 characters; levels below Debug
    // print nothing and levels above Critical print as Info.
    void log_(LogLevelType level, const char *file, int line, const char *format, ...)
        ORVANE_BASE_PRINTF(5, 6);

private:
    Logger();

    LoggerImpl *impl = nullptr;
    LogLevelType logLevel = Info;
};

}  // namespace orvane
