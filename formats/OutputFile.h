// A file written through a buffer, with the first error kept: the stream
// that the simple writers (DAT, CSV, NumPy, AEDAT 4) write through.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane::formats {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool open(const std::string& path);
    bool write(const void* data, size_t size);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    // Overwrites bytes already written at that offset (the position stays at the end).
    bool writeAt(uint64_t offset, const void* data, size_t size);
    uint64_t position() const { return written; }
    // Flushes and closes; false when any write failed.
    bool close();
    void abandon();
    const std::string& error() const { return message; }

private:
    bool failWith(const char* what);

    std::FILE* f = nullptr;
    uint64_t written = 0;
    std::string message;
};

}  // namespace orvane::formats
