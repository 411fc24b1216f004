/*
 * Reads a regular file by offset, either straight into a caller's memory with readAt or through
 * one reusable buffer with read. open accepts only a non-empty regular file (a disk file on
 * Windows), records its length and sizes the buffer. read returns the requested bytes from the
 * buffer when they lie within the range last loaded. Otherwise it reloads exactly the requested
 * range and puts its first byte at buffer[0].
 */
#include "file_source.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::detail {

#if defined(_WIN32)

bool FileSource::open(const std::string& path)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Pipes and devices are rejected by the file type check, and empty files by the size check.
    if (GetFileType(f) != FILE_TYPE_DISK || !GetFileSizeEx(f, &size) || size.QuadPart <= 0) {
        CloseHandle(f);
        return false;
    }
    handle = f;
    length = uint64_t(size.QuadPart);
    buffer.resize(kBufferBytes);
    return true;
}

FileSource::~FileSource()
{
    if (handle) CloseHandle(handle);
}

bool FileSource::readAt(uint64_t offset, uint8_t* to, size_t bytes)
{
    while (bytes > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(offset & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD got = 0;
        // A read that returns 0 bytes means the end of the file came before the requested range
        // was read; it fails rather than looping forever.
        if (!ReadFile(handle, to, DWORD(bytes), &got, &at) || got == 0) return false;
        offset += got;
        to += got;
        bytes -= got;
    }
    return true;
}

#else

bool FileSource::open(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO before S_ISREG rejects it.
    const int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f < 0) return false;
    struct stat st;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(f);
        return false;
    }
    fd = f;
    length = uint64_t(st.st_size);
    buffer.resize(kBufferBytes);
#if defined(POSIX_FADV_SEQUENTIAL)
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return true;
}

FileSource::~FileSource()
{
    if (fd >= 0) ::close(fd);
}

bool FileSource::readAt(uint64_t offset, uint8_t* to, size_t bytes)
{
    while (bytes > 0) {
        // pread takes its own offset and leaves the descriptor's position alone, which is what
        // lets several threads read at once.
        const ssize_t got = pread(fd, to, bytes, off_t(offset));
        if (got <= 0) return false;
        offset += uint64_t(got);
        to += got;
        bytes -= size_t(got);
    }
    return true;
}

#endif

const uint8_t* FileSource::read(uint64_t offset, size_t bytes)
{
    // Checks offset against length first, so that length - offset cannot wrap and offset + bytes
    // is known to stay within the file.
    if (bytes > kBufferBytes || offset > length || bytes > length - offset) return nullptr;
    // Example: with [1000, 5096) loaded, read(2000, 100) returns buffer.data() + 1000 without
    // reading the file again.
    if (offset >= bufferStart && offset + bytes <= bufferStart + bufferFill)
        return buffer.data() + (offset - bufferStart);
    // Cleared before reading, so a failed read that leaves the buffer partly overwritten does not
    // leave the old range marked valid.
    bufferFill = 0;
    if (!readAt(offset, buffer.data(), bytes)) return nullptr;
    bufferStart = offset;
    bufferFill = bytes;
    return buffer.data();
}

}  // namespace orvane::detail
