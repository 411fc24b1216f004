#pragma once

namespace orvane {
class Logger;
}

#if defined(_WIN32)
#define CONSUMER_MODULE_EXPORT __declspec(dllexport)
#else
#define CONSUMER_MODULE_EXPORT __attribute__((visibility("default")))
#endif

// Sets the logger's level to Error through the module's own call of
// Instance() and returns the instance it reached.
CONSUMER_MODULE_EXPORT orvane::Logger *moduleSetsErrorLevel();
