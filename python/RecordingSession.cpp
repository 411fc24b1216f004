/*
 * Opens a recording for the Python module and hands its events out as record blocks. The
 * constructor sorts path problems into OpenFailure kinds before any format is tried, then caches
 * the reader's figures. read() fills one pooled buffer for a time window, nextSlice() follows the
 * reader window by window, and nextChunk() counts events. The last two share the ahead/aheadAt
 * leftover, which read() and seek() drop because it lies before their new position. Each block's
 * owner keeps its memory alive past later calls.
 */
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

// The slice's own vector is converted and becomes the owner, so nothing is copied; records stays
// valid because moving the shared_ptr leaves the vector's storage where it is.
RecordBlock sliceBlock(std::shared_ptr<std::vector<Event2D>> slice)
{
    RecordBlock block;
    block.count = slice->size();
    block.records = toRecordsInPlace(slice->data(), slice->size());
    block.owner = std::move(slice);
    return block;
}

}  // namespace

RecordingSession::RecordingSession(const std::string& path, int aedat4Stream)
    : filePath(path), aedat4StreamId(aedat4Stream)
{
    // stat and access run first so that a missing, unreadable or directory path gets its own
    // OpenFailure kind instead of the reader's generic error.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        const std::string why = std::strerror(error);
        if (error == EACCES) throw OpenFailure{OpenFailure::NoPermission, why};
        // Any stat failure other than EACCES is reported as NotFound.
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
    // stepUs is the time that holds kStepEvents events at the mean rate: 6,553,600 events over
    // 1,000,000 us give 1,000,000 * 65,536 / 6,553,600 = 10,000 us; the floor of 1 keeps very
    // dense recordings from a zero window.
    if (count > 0) stepUs = std::max<uint64_t>(1, (end - start + 1) * kStepEvents / count);
}

// A second reader on the same file, so the session's reader and read position are untouched; an
// open failure gives a summary that carries only the error.
RecordingSummary RecordingSession::summary() const
{
    formats::OpenOptions options;
    options.aedat4Stream = aedat4StreamId;
    formats::OpenedRecording opened = formats::openRecording(filePath, options);
    if (!opened.reader) {
        RecordingSummary failed;
        failed.error = opened.error;
        return failed;
    }
    return RecordingSummary::of(*opened.reader);
}

RecordBlock RecordingSession::read(uint64_t from, uint64_t to)
{
    std::unique_ptr<RecordBuffer> buffer;
    size_t used = 0;
    // An empty window, an empty recording, a start past the last event or a failed seek skips the
    // loop and yields an empty block.
    if (to > from && count > 0 && from <= end && reader->seekTime(from)) {
        ahead.reset();  // what the last chunk left lies before the new position
        current = reader->getCurrentTimestamp();
        // Room for every event when the window holds the whole recording,
        // else for its share of the mean rate; more is added when needed.
        const uint64_t span = end - start + 1;
        // first and last clip the window to the recording. Example: 1,000,000 events over
        // 10,000,000 us and a 1,000,000 us window inside give a share of 0.1 and a guess of
        // 1,000,000 * 0.1 * 1.25 + 65,536 = 190,536 records.
        const uint64_t first = std::max(from, start);
        const uint64_t last = std::min(to, end + 1);
        size_t guess = size_t(count);
        if (first > start || last < end + 1) {
            const double share = double(last - first) / double(span);
            guess =
                size_t(std::min<double>(double(count), double(count) * share * 1.25 + double(kStepEvents)));
        }
        buffer = buffers->acquire(guess);
        // Pages are mapped from record 0 on another core while the loop below writes from the
        // front.
        auto warmer = std::make_unique<PageWarmer>(*buffer, 0);
        while (current < to) {
            const uint64_t duration = std::min(stepUs, to - current);
            std::shared_ptr<std::vector<Event2D>> slice = reader->readNextSlice(duration);
            current = reader->getCurrentTimestamp();
            if (!slice) break;
            // The warmer must stop before the buffer is remapped and restarts at the first
            // unwritten record; growth is at least half the capacity, so repeated misses cost few
            // resizes.
            if (used + slice->size() > buffer->capacity()) {
                warmer.reset();
                buffer->resize(std::max(used + slice->size(), buffer->capacity() + buffer->capacity() / 2));
                warmer = std::make_unique<PageWarmer>(*buffer, used);
            }
            toRecords(slice->data(), slice->size(), buffer->records() + used);
            used += slice->size();
        }
    }
    // Even an empty read returns a pool-backed block.
    if (!buffer) buffer = buffers->acquire(0);
    // The buffer is sized to exactly the events read, so its capacity matches the block's count.
    if (used != buffer->capacity()) buffer->resize(used);
    RecordBlock block;
    block.records = buffer->records();
    block.count = used;
    // Once the last array over the buffer is released it can go back to the pool.
    block.owner = buffers->share(std::move(buffer));
    return block;
}

bool RecordingSession::nextSlice(uint64_t durationUs, RecordBlock& block)
{
    // Saturates, so a huge duration gives the largest time instead of wrapping.
    const uint64_t to = durationUs > std::numeric_limits<uint64_t>::max() - current
                            ? std::numeric_limits<uint64_t>::max()
                            : current + durationUs;
    // With no leftover the reader's slice is the block itself, converted in place.
    if (!ahead) {
        std::shared_ptr<std::vector<Event2D>> slice = reader->readNextSlice(durationUs);
        if (!slice) return false;
        current = reader->getCurrentTimestamp();
        block = sliceBlock(std::move(slice));
        return true;
    }
    // The window starts among the events a chunk left: those before its end
    // first, then the reader's up to the end.
    size_t stop = aheadAt;
    while (stop < ahead->size() && (*ahead)[stop].timestamp < to) ++stop;
    std::shared_ptr<std::vector<Event2D>> more;
    const size_t fromAhead = stop - aheadAt;
    // The reader is asked only when the leftover runs out before `to`, and only for the time from
    // its own position to `to`.
    if (stop == ahead->size()) {
        const uint64_t readerAt = reader->getCurrentTimestamp();
        if (to > readerAt) {
            more = reader->readNextSlice(to - readerAt);
            // A null slice with no leftover taken means the position is past the last event.
            if (!more && fromAhead == 0) {  // past the last event
                ahead.reset();
                return false;
            }
        }
    }
    const size_t fromReader = more ? more->size() : 0;
    std::unique_ptr<RecordBuffer> buffer = buffers->acquire(fromAhead + fromReader);
    toRecords(ahead->data() + aheadAt, fromAhead, buffer->records());
    if (more) toRecords(more->data(), fromReader, buffer->records() + fromAhead);
    aheadAt = stop;
    if (aheadAt == ahead->size()) ahead.reset();
    // The position becomes the window's end rather than the reader's, since the reader may already
    // stand beyond it while leftover events remain.
    current = to;
    block.records = buffer->records();
    block.count = fromAhead + fromReader;
    block.owner = buffers->share(std::move(buffer));
    return true;
}

bool RecordingSession::nextChunk(uint32_t n, RecordBlock& block)
{
    // The chunk's records are allocated once for n events and filled from
    // the reader's slices, a cache-sized window at a time.
    std::unique_ptr<RecordBuffer> buffer;
    size_t used = 0;
    while (used < n) {
        // A spent or absent leftover is replaced by a stepUs slice; an empty slice loops to read
        // again and a null one ends the chunk.
        if (!ahead || aheadAt == ahead->size()) {
            ahead = reader->readNextSlice(stepUs);
            aheadAt = 0;
            if (!ahead) break;
            continue;
        }
        const size_t take = std::min<size_t>(n - used, ahead->size() - aheadAt);
        // The buffer is acquired at the first event, so a chunk at the end acquires none; its
        // first size is n capped by the event count, e.g. n = 1,000,000 over 500,000 events gives
        // 500,000.
        if (!buffer) buffer = buffers->acquire(std::min<uint64_t>(n, std::max<uint64_t>(count, 1)));
        // Growth doubles but never past n.
        if (used + take > buffer->capacity())
            buffer->resize(std::min<size_t>(n, std::max(used + take, buffer->capacity() * 2)));
        toRecords(ahead->data() + aheadAt, take, buffer->records() + used);
        used += take;
        aheadAt += take;
    }
    if (ahead && aheadAt == ahead->size()) ahead.reset();
    // false only when no event was taken.
    if (!buffer) return false;
    if (used != buffer->capacity()) buffer->resize(used);
    // The time position: the reader's, or that of the last event given when
    // some of its slice is left.
    current =
        ahead ? std::max(current, uint64_t(buffer->records()[used - 1].t)) : reader->getCurrentTimestamp();
    block.records = buffer->records();
    block.count = used;
    block.owner = buffers->share(std::move(buffer));
    return true;
}

bool RecordingSession::seek(uint64_t t)
{
    // On failure nothing changes; on success the leftover is dropped since it lies before the new
    // position.
    if (!reader->seekTime(t)) return false;
    ahead.reset();
    current = reader->getCurrentTimestamp();
    return true;
}

}  // namespace orvane::python
