// A whole file mapped read-only into memory (POSIX mmap), for readers that
// address records by offset without copying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::formats {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the file; false (error() says why) when it cannot be opened or mapped.
    bool open(const std::string& path);
    const uint8_t* data() const { return bytes; }
    uint64_t size() const { return length; }
    const std::string& error() const { return message; }

private:
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    std::string message;
};

}  // namespace orvane::formats
