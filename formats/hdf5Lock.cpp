#include "formats/hdf5Lock.h"

namespace orvane::formats {

std::recursive_mutex& hdf5Mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace orvane::formats
