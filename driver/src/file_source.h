// Reading a raw file through one bounded buffer: the decoders work on
// chunks that are copied into it, so memory does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::detail {

class FileSource {
public:
    FileSource() = default;
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens the file; false for a missing or unreadable path, a directory or
    // anything that is not a non-empty regular file.
    bool open(const std::string& path);
    uint64_t size() const { return length; }

    // The bytes [offset, offset + bytes) of the file (bytes <= kBufferBytes),
    // valid until the next call; nullptr when they cannot be read.
    const uint8_t* read(uint64_t offset, size_t bytes);

    // Reads [offset, offset + bytes) into `to`; false when they cannot be
    // read. Several threads may read at once: each read names its own offset
    // (Windows runs the reads on one handle one after another).
    bool readAt(uint64_t offset, uint8_t* to, size_t bytes);

    static constexpr size_t kBufferBytes = size_t(256) << 10;

private:
    uint64_t length = 0;
    std::vector<uint8_t> buffer;
    uint64_t bufferStart = 0;  // file offset of buffer[0]
    size_t bufferFill = 0;     // valid bytes in the buffer
#if defined(_WIN32)
    void* handle = nullptr;
#else
    int fd = -1;
#endif
};

}  // namespace orvane::detail
