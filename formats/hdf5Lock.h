// Debian's serial HDF5 library is built without thread safety, while the
// viewer reads a recording on more than one thread (playback and the
// timeline pass each with a reader of their own): every call into the
// library from this library holds this lock. Recursive, since a reader's
// load goes through its own decode.
#pragma once

#include <mutex>

namespace orvane::formats {

std::recursive_mutex& hdf5Mutex();

// In a child process forked while the lock was held (runInChildProcess.h):
// gives the child a lock of its own, since the one it inherited stays held
// by a thread that is not there. Never in the program itself.
void renewHdf5MutexInChild();

}  // namespace orvane::formats
