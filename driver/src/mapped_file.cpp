/*
 * Maps a whole regular file read-only (CreateFileMapping and MapViewOfFile on Windows, mmap
 * elsewhere) and passes page hints for ranges of it to the system. release and prefetch do nothing
 * until open has succeeded, and they clamp their range to the file. The destructor undoes whatever
 * a successful open set up.
 */
#include "mapped_file.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::detail {

#if defined(_WIN32)

bool MappedFile::open(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Pipes, consoles and empty files are refused, so only disk files with data get mapped.
    if (GetFileType(f) != FILE_TYPE_DISK || !GetFileSizeEx(f, &size) || size.QuadPart <= 0) {
        CloseHandle(f);
        return false;
    }
    HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m) {
        CloseHandle(f);
        return false;
    }
    void* view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        CloseHandle(m);
        CloseHandle(f);
        return false;
    }
    // The handles are kept only once the view exists; each earlier failure closes what it opened.
    fileHandle = f;
    mapHandle = m;
    base = static_cast<const uint8_t*>(view);
    length = size_t(size.QuadPart);
    return true;
}

MappedFile::~MappedFile() {
    if (base) UnmapViewOfFile(base);
    if (mapHandle) CloseHandle(mapHandle);
    if (fileHandle) CloseHandle(fileHandle);
}

void MappedFile::release(size_t offset, size_t bytes) {
    // The working set of a mapped view is trimmed by the system; unlocking
    // the range marks it as the first to go.
    if (!base || offset >= length) return;
    if (bytes > length - offset) bytes = length - offset;
    VirtualUnlock(const_cast<uint8_t*>(base) + offset, bytes);
}

#else

bool MappedFile::open(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before fstat turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    base = static_cast<const uint8_t*>(p);
    length = size_t(st.st_size);
    return true;
}

MappedFile::~MappedFile() {
    if (base) munmap(const_cast<uint8_t*>(base), length);
}

void MappedFile::release(size_t offset, size_t bytes) {
    if (!base || offset >= length) return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Only pages wholly inside the range are dropped: begin rounds up, end rounds down. With
    // 4096-byte pages, offset 100 and 10000 bytes give begin 4096 and end 8192, so one page goes.
    size_t begin = (offset + page - 1) / page * page;
    size_t end = offset + (bytes > length - offset ? length - offset : bytes);
    end = end / page * page;
    if (end <= begin) return;
    madvise(const_cast<uint8_t*>(base) + begin, end - begin, MADV_DONTNEED);
}

#endif

void MappedFile::prefetch(size_t offset, size_t bytes) {
    if (!base || offset >= length) return;
    if (bytes > length - offset) bytes = length - offset;
#if defined(_WIN32)
    WIN32_MEMORY_RANGE_ENTRY range{const_cast<uint8_t*>(base) + offset, bytes};
    PrefetchVirtualMemory(GetCurrentProcess(), 1, &range, 0);
#elif defined(MADV_POPULATE_READ)
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so begin rounds down and the length grows to still reach
    // offset + bytes.
    const size_t begin = offset / page * page;
    madvise(const_cast<uint8_t*>(base) + begin, offset + bytes - begin, MADV_POPULATE_READ);
#else
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t begin = offset / page * page;
    madvise(const_cast<uint8_t*>(base) + begin, offset + bytes - begin, MADV_WILLNEED);
#endif
}

}  // namespace orvane::detail
