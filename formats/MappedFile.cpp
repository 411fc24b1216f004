/*
 * Maps a whole file read-only with a private mapping, then closes the descriptor, because the
 * mapping stays valid without it. The destructor unmaps it.
 */
#include "formats/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane::formats {

MappedFile::~MappedFile()
{
    // An empty file leaves bytes null and length zero, so nothing was mapped.
    if (bytes && length) munmap(const_cast<uint8_t*>(bytes), size_t(length));
}

bool MappedFile::open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        message = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        message = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    length = uint64_t(st.st_size);
    // A zero-length file succeeds with no mapping, because mmap refuses a zero length; data()
    // stays null and size() stays zero.
    if (length == 0) {
        ::close(fd);
        return true;
    }
    void* p = mmap(nullptr, size_t(length), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        message = "cannot map " + path + ": " + std::strerror(errno);
        length = 0;
        return false;
    }
    // This is only an access hint, and its result is not checked.
    madvise(p, size_t(length), MADV_SEQUENTIAL);
    bytes = static_cast<const uint8_t*>(p);
    return true;
}

}  // namespace orvane::formats
