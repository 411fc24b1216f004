/*
 * Wraps a stdio stream opened for binary writing with a 1 MiB full buffer, and counts the bytes
 * appended so a writer can note offsets and patch them later through writeAt. Each failing step
 * stores a message ending in the system error text and returns false, and later calls on a closed
 * stream return false without a message. close reports a failed flush or close the same way, while
 * abandon and the destructor close without reporting anything.
 */
#include "formats/OutputFile.h"

#include <cerrno>
#include <cstring>

namespace orvane::formats {

OutputFile::~OutputFile()
{
    abandon();
}

bool OutputFile::open(const std::string& path)
{
    f = std::fopen(path.c_str(), "wb");
    if (!f) return failWith(("cannot create " + path).c_str());
    // The buffer is set before any byte is written, as setvbuf requires.
    std::setvbuf(f, nullptr, _IOFBF, size_t(1) << 20);
    written = 0;
    return true;
}

bool OutputFile::write(const void* data, size_t size)
{
    if (!f) return false;
    // A zero size skips fwrite entirely, so it always succeeds while the stream is open.
    if (size && std::fwrite(data, 1, size, f) != size) return failWith("cannot write");
    written += size;
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    if (!f) return false;
    // Seeking back to the end afterwards keeps the next write appending; written is not changed
    // here.
    if (std::fseek(f, long(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, f) != size ||
        std::fseek(f, 0, SEEK_END) != 0)
        return failWith("cannot write");
    return true;
}

bool OutputFile::close()
{
    if (!f) return false;
    const bool ok = std::fflush(f) == 0;
    // errno is taken right after the flush, before fclose can overwrite it.
    const int err = errno;
    const bool closed = std::fclose(f) == 0;
    f = nullptr;
    if (!ok || !closed) {
        message = std::string("cannot write: ") + std::strerror(err);
        return false;
    }
    return true;
}

void OutputFile::abandon()
{
    if (f) std::fclose(f);
    f = nullptr;
}

bool OutputFile::failWith(const char* what)
{
    message = std::string(what) + ": " + std::strerror(errno);
    return false;
}

}  // namespace orvane::formats
