/*
 * Base for readers whose events are addressed by record index. The subclass's load() fills info,
 * and decode() turns records from index into events, moving index past every record it uses. A
 * record may yield no event. open() runs load once, and every public call goes through loadFile().
 * Reading keeps a record cursor (index), a buffer `decoded` whose range [decodedNext, decodedEnd)
 * is decoded but not yet handed out, and position, the time reached. clip() drops events outside
 * width by height. Slices come from a SlicePool. seekTime() finds a record with lowerBound(), then
 * looks back kSeekLookBack records with earliestAtOrAfter().
 */
#include "formats/IndexedEventReader.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane::formats {

IndexedEventReader::IndexedEventReader() : pool(std::make_shared<SlicePool>()) {}

IndexedEventReader::~IndexedEventReader() = default;

bool IndexedEventReader::open()
{
    // Later calls return the first outcome without loading again.
    if (opened) return !loadFailed;
    opened = true;
    std::string why;
    if (!load(why)) {
        loadFailed = true;
        message = why.empty() ? "the file cannot be read" : why;
        // After a failed load, info is reset so the getters report an empty file.
        info = Info{};
        return false;
    }
    if (!info.hasEvents) info.firstTime = info.lastTime = 0;
    // Nothing to leave out when the pass at load found every event inside.
    clipping = info.width && info.height && !(info.clippedCounted && info.clipped == 0);
    position = info.firstTime;
    return true;
}

void IndexedEventReader::loadFile()
{
    open();
}

void IndexedEventReader::getStartTimestamp(uint64_t& timestamp)
{
    loadFile();
    timestamp = info.firstTime;
}

void IndexedEventReader::getEndTimestamp(uint64_t& timestamp)
{
    loadFile();
    timestamp = info.lastTime;
}

bool IndexedEventReader::seekTime(uint64_t timestamp)
{
    loadFile();
    // A seek past the last time fails and leaves the cursor where it was.
    if (!info.hasEvents || timestamp > info.lastTime) return false;
    index = earliestAtOrAfter(std::min(lowerBound(timestamp), info.records), timestamp);
    dataEnded = false;
    // Buffered events belong to the old place and are dropped; dataEnded is cleared so reading
    // resumes.
    decodedNext = decodedEnd = 0;
    position = timestamp;
    return true;
}

uint64_t IndexedEventReader::getCurrentTimestamp()
{
    loadFile();
    return position;
}

RawEventStreamFormat IndexedEventReader::getFormat()
{
    loadFile();
    RawEventStreamFormat f;
    f.encoding = info.encoding;
    f.wordSizeBits = info.wordSizeBits;
    f.header = info.header;
    if (info.width && info.height) {
        const uint64_t clipped = info.clipped + clippedRead;
        // Shown only when geometry is known and there are clipped events or the count is partial.
        // "(so far)" marks a count that grows as reading goes on.
        if (clipped || !info.clippedCounted)
            f.header["clipped events"] = std::to_string(clipped) + (info.clippedCounted ? "" : " (so far)");
    }
    return f;
}

uint64_t IndexedEventReader::getEventCount()
{
    loadFile();
    return info.events;
}

void IndexedEventReader::takeExtent(const Extent& extent)
{
    // With no events the geometry stays unknown.
    if (extent.events == 0) return;
    // Size is the largest coordinate plus one, capped at 65535: maxX 639 gives width 640.
    info.width = uint16_t(std::min(65535, extent.maxX + 1));
    info.height = uint16_t(std::min(65535, extent.maxY + 1));
    info.header["geometry"] = "from the events' extent";
    info.clipped += extent.atLimit;
}

uint64_t IndexedEventReader::timeAt(uint64_t at)
{
    Event2D e;
    uint64_t i = at;
    // Records that yield no event are stepped past, up to 64 tries. If none yields an event, the
    // maximum is returned, which lowerBound() treats as not before any t.
    for (int tries = 0; tries < 64 && i < info.records; ++tries)
        if (decode(i, 1, &e) == 1) return e.timestamp;
    return std::numeric_limits<uint64_t>::max();
}

uint64_t IndexedEventReader::lowerBound(uint64_t t)
{
    // Binary search for the first record whose time is at or after t, assuming nondecreasing
    // times. It takes about log2(records) decodes.
    uint64_t lo = 0, hi = info.records;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint64_t IndexedEventReader::earliestAtOrAfter(uint64_t found, uint64_t t)
{
    // A binary search over times that step back now and then can land after
    // an earlier event at or after t; the raw reader starts at that one.
    const uint64_t from = found > kSeekLookBack ? found - kSeekLookBack : 0;
    if (from == found) return found;
    // Decodes the up to kSeekLookBack records before found.
    std::vector<Event2D> window(size_t(found - from));
    uint64_t at = from;
    while (at < found) {
        const uint64_t start = at;
        const size_t got = decode(at, size_t(found - at), window.data());
        // decode() consumed nothing: stop rather than loop.
        if (at == start) break;
        // Records that give no event (skipped rows) have none to compare: only whole runs are exact.
        if (got == at - start) {
            for (size_t i = 0; i < got; ++i)
                if (window[i].timestamp >= t) return start + i;
        }
    }
    return found;
}

bool IndexedEventReader::anyOutside(const Event2D* events, size_t n, uint16_t width, uint16_t height)
{
    // With no geometry, every event counts as outside.
    if (width == 0 || height == 0) return n != 0;
#if defined(__SSE2__)
    static_assert(sizeof(Event2D) == 16 && offsetof(Event2D, x) == 0 && offsetof(Event2D, y) == 2,
                  "x and y are the first two 16-bit lanes of an event");
    // x and y unsigned, compared as signed after flipping their top bit.
    const __m128i bias = _mm_set1_epi16(short(0x8000));
    const __m128i limit =
        _mm_set_epi16(0, 0, 0, 0, 0, 0, short((height - 1) ^ 0x8000), short((width - 1) ^ 0x8000));
    __m128i beyond = _mm_setzero_si128();
    for (size_t i = 0; i < n; ++i) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(events + i)), bias);
        beyond = _mm_or_si128(beyond, _mm_cmpgt_epi16(v, limit));
    }
    // movemask gives one bit per byte, so bits 0 to 3 are lanes 0 and 1. The other lanes'
    // comparisons are ignored.
    return (_mm_movemask_epi8(beyond) & 0xF) != 0;  // the x and y lanes only
#else
    for (size_t i = 0; i < n; ++i)
        if (events[i].x >= width || events[i].y >= height) return true;
    return false;
#endif
}

size_t IndexedEventReader::clip(Event2D* first, size_t n)
{
    if (!clipping) return n;
    const uint16_t w = info.width, h = info.height;
    // Most runs have nothing outside: one pass over the coordinates first.
    if (!anyOutside(first, n, w, h)) return n;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (first[i].x < w && first[i].y < h) {
            // Compacts in place and keeps the events' order.
            if (kept != i) first[kept] = first[i];
            ++kept;
        }
    }
    // Drops are tallied only when load did not count them.
    if (!info.clippedCounted) clippedRead += n - kept;
    return kept;
}

size_t IndexedEventReader::decodeBatch(Event2D* out)
{
    const size_t batch = std::max<size_t>(1, batchRecords());
    while (!dataEnded) {
        if (index >= info.records) break;
        const uint64_t before = index;
        const size_t n = size_t(std::min<uint64_t>(batch, info.records - index));
        const size_t got = decode(index, n, out);
        // If the cursor did not move, data is over, which avoids a loop that never ends.
        if (index == before) break;
        const size_t kept = clip(out, std::min(got, n));
        // A batch clipped to nothing is skipped; the next batch is decoded.
        if (kept) return kept;
    }
    // Stays set until seekTime() clears it.
    dataEnded = true;
    return 0;
}

bool IndexedEventReader::refill()
{
    const size_t batch = std::max<size_t>(1, batchRecords());
    if (decoded.size() < batch) decoded.resize(batch);
    decodedNext = 0;
    decodedEnd = decodeBatch(decoded.data());
    return decodedEnd != 0;
}

std::shared_ptr<std::vector<Event2D>> IndexedEventReader::readNextSlice(uint64_t durationUs)
{
    loadFile();
    if (!info.hasEvents || position > info.lastTime) return nullptr;
    const uint64_t from = position;
    // Saturates instead of wrapping past the maximum time.
    const uint64_t to = durationUs > std::numeric_limits<uint64_t>::max() - from
                            ? std::numeric_limits<uint64_t>::max()
                            : from + durationUs;
    // The slice's old contents are written over: `used` events are this
    // slice's, the vector grows only past its size.
    std::unique_ptr<std::vector<Event2D>> slice = pool->acquire();
    std::vector<Event2D>& out = *slice;
    size_t used = 0;
    const auto room = [&](size_t n) {
        // Within the old size nothing is written; beyond it the vector grows
        // geometrically.
        if (out.size() < used + n) out.resize(used + n);
    };
    const auto until = [to](const Event2D* from, const Event2D* end) {
        while (from != end && from->timestamp < to) ++from;
        return from;
    };
    // Events decoded before and not handed out yet.
    if (decodedNext != decodedEnd) {
        const Event2D* begin = decoded.data() + decodedNext;
        const Event2D* stop = until(begin, decoded.data() + decodedEnd);
        room(size_t(stop - begin));
        std::copy(begin, stop, out.data() + used);
        used += size_t(stop - begin);
        decodedNext += size_t(stop - begin);
    }
    // Then straight into the slice, batch after batch; what lies past its
    // end waits in `decoded` for the next one.
    if (decodedNext == decodedEnd) {
        const size_t batch = std::max<size_t>(1, batchRecords());
        for (;;) {
            // decodeBatch() may write a whole batch, so room for one is made first.
            room(batch);
            Event2D* begin = out.data() + used;
            const size_t got = decodeBatch(begin);
            if (got == 0) break;
            const Event2D* stop = until(begin, begin + got);
            used += size_t(stop - begin);
            if (stop != begin + got) {
                if (decoded.size() < batch) decoded.resize(batch);
                decodedNext = 0;
                decodedEnd = size_t(begin + got - stop);
                // The part of the batch at or past `to` is kept in `decoded` for the next slice.
                std::copy(stop, static_cast<const Event2D*>(begin + got), decoded.data());
                break;
            }
        }
    }
    out.resize(used);
    // The position moves to the slice's end even when the slice has no events.
    position = to;
    return pool->share(std::move(slice));
}

std::shared_ptr<std::vector<Event2D>> IndexedEventReader::readNextEvents(uint32_t maxCount)
{
    loadFile();
    if (!info.hasEvents) return nullptr;
    auto events = std::make_shared<std::vector<Event2D>>();
    while (events->size() < maxCount) {
        // Refills only when the buffer is empty; a failed refill ends the data.
        if (decodedNext == decodedEnd && !refill()) break;
        const size_t take = std::min<size_t>(maxCount - events->size(), decodedEnd - decodedNext);
        const Event2D* begin = decoded.data() + decodedNext;
        events->insert(events->end(), begin, begin + take);
        decodedNext += take;
    }
    // Empty means nullptr. With maxCount 0 a probing refill decides: if it finds events, they stay
    // buffered and an empty vector is returned.
    if (events->empty() && (maxCount > 0 || (decodedNext == decodedEnd && !refill()))) return nullptr;
    // Position is the latest time handed out and never moves back.
    for (const Event2D& e : *events) position = std::max(position, e.timestamp);
    return events;
}

}  // namespace orvane::formats
