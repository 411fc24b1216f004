// Reading a file once from start to end with a thread of its own, so that
// copying the data from the system overlaps with the pass over it: the
// reading thread fills a few buffers ahead of the one in use.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "file_source.h"

namespace orvane::detail {

class ReadAhead {
public:
    // Reads [from, to) of the file in pieces of `piece` bytes.
    ReadAhead(FileSource& file, uint64_t from, uint64_t to, size_t piece);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece, valid until the next call; nullptr at the end or when
    // the file cannot be read further.
    const uint8_t* next(size_t& bytes);

private:
    static constexpr size_t kBuffers = 4;

    struct Buffer {
        std::vector<uint8_t> bytes;
        size_t size = 0;
        bool ready = false;   // filled, not yet handed out
        bool failed = false;  // could not be read: the data ends here
    };

    void readerMain();

    FileSource& file;
    const uint64_t from, to;
    const size_t piece;
    Buffer buffers[kBuffers];
    std::mutex mutex;
    std::condition_variable changed;
    size_t nextOut = 0;    // buffer handed out next
    bool holding = false;  // the buffer before nextOut is in use by the caller
    bool stopping = false;
    bool readerDone = false;  // the reading thread has read everything it will
    std::thread thread;
};

}  // namespace orvane::detail
