// Debian's serial HDF5 library is built without thread safety, while the
// viewer reads a recording on more than one thread (playback and the
// timeline pass each with a reader of their own): every call into the
// library from this library holds this lock. Recursive, since a reader's
// load goes through its own decode.
#pragma once

#include <mutex>

namespace orvane::formats {

std::recursive_mutex& hdf5Mutex();

}  // namespace orvane::formats
