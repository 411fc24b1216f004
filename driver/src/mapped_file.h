// A read-only memory map of a whole regular file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::detail {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file; false for a missing or unreadable path, a directory or
    // anything that is not a non-empty regular file.
    bool open(const std::string& path);
    const uint8_t* data() const { return base; }
    size_t size() const { return length; }
    // Lets the system drop the pages of [offset, offset + bytes) from this
    // process; reading them again maps them back from the page cache.
    void release(size_t offset, size_t bytes);
    // Maps the pages of [offset, offset + bytes) in one go, ahead of reading them.
    void prefetch(size_t offset, size_t bytes);

private:
    const uint8_t* base = nullptr;
    size_t length = 0;
#if defined(_WIN32)
    void* fileHandle = nullptr;
    void* mapHandle = nullptr;
#endif
};

}  // namespace orvane::detail
