#include "python/RecordingSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane::python {
namespace {

// Events decoded per step of read(): small enough that the reader's slice is
// still in the cache when its records are written to the block.
constexpr uint64_t kStepEvents = 1 << 16;

RecordBlock sliceBlock(std::shared_ptr<std::vector<Event2D>> slice)
{
    RecordBlock block;
    block.count = slice->size();
    block.records = toRecordsInPlace(slice->data(), slice->size());
    block.owner = std::move(slice);
    return block;
}

}  // namespace

RecordingSession::RecordingSession(const std::string& path, int aedat4Stream) : filePath(path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        const std::string why = std::strerror(error);
        if (error == EACCES) throw OpenFailure{OpenFailure::NoPermission, why};
        throw OpenFailure{OpenFailure::NotFound, why};
    }
    if (S_ISDIR(st.st_mode)) throw OpenFailure{OpenFailure::IsDirectory, std::strerror(EISDIR)};
    if (::access(path.c_str(), R_OK) != 0) throw OpenFailure{OpenFailure::NoPermission, std::strerror(errno)};

    formats::OpenOptions options;
    options.aedat4Stream = aedat4Stream;
    formats::OpenedRecording opened = formats::openRecording(path, options);
    if (!opened.reader) {
        throw OpenFailure{OpenFailure::NotRecording, path + ": " + opened.error};
    }
    reader = std::move(opened.reader);
    format = formats::recordingFormatName(opened.format);
    stream = reader->getFormat();
    sensorWidth = reader->getWidth();
    sensorHeight = reader->getHeight();
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    count = reader->getEventCount();
    bytes = reader->getDataSize();
    current = reader->getCurrentTimestamp();
}

RecordBlock RecordingSession::read(uint64_t from, uint64_t to)
{
    std::unique_ptr<RecordBuffer> buffer;
    size_t used = 0;
    if (to > from && count > 0 && from <= end && reader->seekTime(from)) {
        current = reader->getCurrentTimestamp();
        // Room for every event when the window holds the whole recording,
        // else for its share of the mean rate; more is added when needed.
        const uint64_t span = end - start + 1;
        const uint64_t first = std::max(from, start);
        const uint64_t last = std::min(to, end + 1);
        size_t guess = size_t(count);
        if (first > start || last < end + 1) {
            const double share = double(last - first) / double(span);
            guess =
                size_t(std::min<double>(double(count), double(count) * share * 1.25 + double(kStepEvents)));
        }
        buffer = buffers->acquire(guess);
        const uint64_t step = std::max<uint64_t>(1, span * kStepEvents / std::max<uint64_t>(count, 1));
        auto warmer = std::make_unique<PageWarmer>(*buffer, 0);
        while (current < to) {
            const uint64_t duration = std::min(step, to - current);
            std::shared_ptr<std::vector<Event2D>> slice = reader->readNextSlice(duration);
            current = reader->getCurrentTimestamp();
            if (!slice) break;
            if (used + slice->size() > buffer->capacity()) {
                warmer.reset();
                buffer->resize(std::max(used + slice->size(), buffer->capacity() + buffer->capacity() / 2));
                warmer = std::make_unique<PageWarmer>(*buffer, used);
            }
            toRecords(slice->data(), slice->size(), buffer->records() + used);
            used += slice->size();
        }
    }
    if (!buffer) buffer = buffers->acquire(0);
    if (used != buffer->capacity()) buffer->resize(used);
    RecordBlock block;
    block.records = buffer->records();
    block.count = used;
    block.owner = buffers->share(std::move(buffer));
    return block;
}

bool RecordingSession::nextSlice(uint64_t durationUs, RecordBlock& block)
{
    std::shared_ptr<std::vector<Event2D>> slice = reader->readNextSlice(durationUs);
    if (!slice) return false;
    current = reader->getCurrentTimestamp();
    block = sliceBlock(std::move(slice));
    return true;
}

bool RecordingSession::nextChunk(uint32_t n, RecordBlock& block)
{
    // The chunk's records are allocated once for n events and filled from
    // the reader a cache-sized step at a time (the reader keeps what a step
    // decoded beyond it for the next).
    std::unique_ptr<RecordBuffer> buffer;
    size_t used = 0;
    while (used < n) {
        const uint32_t step = uint32_t(std::min<uint64_t>(kStepEvents, n - used));
        std::shared_ptr<std::vector<Event2D>> events = reader->readNextEvents(step);
        if (!events || events->empty()) break;
        if (!buffer) buffer = buffers->acquire(std::min<uint64_t>(n, std::max<uint64_t>(count, 1)));
        if (used + events->size() > buffer->capacity())
            buffer->resize(std::min<size_t>(n, std::max(used + events->size(), buffer->capacity() * 2)));
        toRecords(events->data(), events->size(), buffer->records() + used);
        used += events->size();
    }
    current = reader->getCurrentTimestamp();
    if (!buffer) return false;
    if (used != buffer->capacity()) buffer->resize(used);
    block.records = buffer->records();
    block.count = used;
    block.owner = buffers->share(std::move(buffer));
    return true;
}

bool RecordingSession::seek(uint64_t t)
{
    if (!reader->seekTime(t)) return false;
    current = reader->getCurrentTimestamp();
    return true;
}

}  // namespace orvane::python
