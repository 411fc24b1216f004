#include "formats/hdf5Lock.h"

namespace orvane::formats {
namespace {

std::recursive_mutex*& currentMutex()
{
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return mutex;
}

}  // namespace

std::recursive_mutex& hdf5Mutex()
{
    return *currentMutex();
}

void renewHdf5MutexInChild()
{
    // The inherited one is left as it is: the child ends with _exit().
    currentMutex() = new std::recursive_mutex;
}

}  // namespace orvane::formats
