/*
 * Sets the Logger reached from this module to Error and returns its address.
 */
#include "module.h"

#include <orvane/Logger.h>

orvane::Logger *moduleSetsErrorLevel()
{
    orvane::Logger &logger = orvane::Logger::Instance();
    logger.setLogLevel(orvane::Logger::Error);
    return &logger;
}
