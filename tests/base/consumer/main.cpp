/*
 * Checks that this program and its module reach one Logger: the module sets Error and returns its
 * instance, and a different address or level makes main exit with 1.
 */
#include "module.h"

#include <orvane/Logger.h>

#include <cstdio>

int main()
{
    orvane::Logger &logger = orvane::Logger::Instance();
    logger.log_(orvane::Logger::Info, __FILE__, __LINE__, "consumer %s %d", "reached the logger", 1);

    orvane::Logger *fromModule = moduleSetsErrorLevel();
    if (fromModule != &logger || logger.getLogLevel() != orvane::Logger::Error) {
        std::printf("module reached another instance\n");
        return 1;
    }
    // Warn is below Error, so this line is expected to print nothing.
    logger.log_(orvane::Logger::Warn, __FILE__, __LINE__, "dropped");
    logger.log_(orvane::Logger::Error, __FILE__, __LINE__, "consumer error %d", 2);
    return 0;
}
