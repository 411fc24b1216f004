// DvsFileReader for raw event files: one reader class over the decode core
// of each encoding.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "decode_sinks.h"
#include "evt21_decoder.h"
#include "evt2_decoder.h"
#include "evt3_count_scan.h"
#include "evt3_decoder.h"
#include "evt3_scan.h"
#include "evt3_tail_scan.h"
#include "file_source.h"
#include "index_cache.h"
#include "orvane/driver.h"
#include "raw_header.h"
#include "read_ahead.h"
#include "slice_pool.h"

namespace orvane {
namespace detail {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// Data between two index entries: a seek passes at most this much before it
// reaches its slice.
constexpr uint64_t kIndexStride = uint64_t(2) << 20;
// Decoding goes in chunks of this size through the file buffer.
constexpr uint64_t kChunk = FileSource::kBufferBytes;
// Data from which loadFile reads with a second thread.
constexpr uint64_t kReadAheadFrom = uint64_t(4) << 20;
// EVT 3.0 data from which loadFile's pass is split over two threads, unless
// ORVANE_SCAN_SPLIT_FROM gives another size in bytes (tests split small files).
constexpr uint64_t kSplitFrom = uint64_t(8) << 20;
static_assert(kIndexStride % kChunk == 0, "index entries fall on chunk boundaries");
// The longest header read.
constexpr size_t kMaxHeaderBytes = size_t(64) << 10;
// Slices prepared while loading: room for this long a slice at the file's
// mean rate (and a quarter more), in at most this many events, of which at
// most the last number are written (mapped) during the load.
constexpr uint64_t kPreparedSliceUs = 33333;
constexpr uint64_t kMaxPreparedEvents = uint64_t(1) << 22;
constexpr uint64_t kMaxWrittenEvents = uint64_t(1) << 20;

uint64_t scanSplitFrom()
{
    const char* value = std::getenv("ORVANE_SCAN_SPLIT_FROM");
    if (!value || !*value) return kSplitFrom;
    char* rest = nullptr;
    const unsigned long long bytes = std::strtoull(value, &rest, 10);
    return *rest == '\0' ? uint64_t(bytes) : kSplitFrom;
}

// Decoder states in an index cache entry: each field as a number, checked
// when read back so that no entry can give a state a decoder would not reach.
void writeState(CacheWriter& w, const Evt3State& s)
{
    for (uint64_t v : {s.time, s.wrapBase, uint64_t(s.timeHigh), uint64_t(s.timeLow), uint64_t(s.y),
                       uint64_t(s.baseX), uint64_t(s.polarity), uint64_t(s.hasTimeHigh)})
        w.u64(v);
}
bool readState(CacheReader& r, const Evt3State& initial, Evt3State& s)
{
    const uint64_t wrap = uint64_t(1) << (evt3::kTimeHighBits + evt3::kTimeLowBits);
    bool hasTimeHigh = false;
    const bool ok = r.read(s.time, ~uint64_t(0)) && r.read(s.wrapBase, ~uint64_t(0)) &&
                    r.read(s.timeHigh, evt3::kPayloadMask) && r.read(s.timeLow, evt3::kPayloadMask) &&
                    r.read(s.y, 0xFFFF) && r.read(s.baseX, 0xFFFF) && r.read(s.polarity, 1) &&
                    r.read(hasTimeHigh, 1);
    s.hasTimeHigh = hasTimeHigh;
    (void)initial;
    return ok && s.wrapBase % wrap == 0 &&
           (!s.hasTimeHigh ||
            s.time == (s.wrapBase | (uint64_t(s.timeHigh) << evt3::kTimeLowBits) | s.timeLow));
}
void writeState(CacheWriter& w, const Evt2xState& s)
{
    for (uint64_t v : {s.timeBase, s.wrapBase, uint64_t(s.timeHigh), uint64_t(s.hasTimeHigh)}) w.u64(v);
}
bool readState(CacheReader& r, const Evt2xState&, Evt2xState& s)
{
    const uint64_t wrap = uint64_t(1) << (evt2::kTimeHighBits + evt2::kTimeLowBits);
    bool hasTimeHigh = false;
    const bool ok = r.read(s.timeBase, ~uint64_t(0)) && r.read(s.wrapBase, ~uint64_t(0)) &&
                    r.read(s.timeHigh, evt2::kTimeHighMask) && r.read(hasTimeHigh, 1);
    s.hasTimeHigh = hasTimeHigh;
    return ok && s.wrapBase % wrap == 0 &&
           (!s.hasTimeHigh || s.timeBase == (s.wrapBase | (uint64_t(s.timeHigh) << evt2::kTimeLowBits)));
}
void writeState(CacheWriter& w, const Evt21State& s)
{
    writeState(w, static_cast<const Evt2xState&>(s));
    w.u64(s.legacy);
}
bool readState(CacheReader& r, const Evt21State& initial, Evt21State& s)
{
    bool legacy = false;
    const bool ok = readState(r, initial, static_cast<Evt2xState&>(s)) && r.read(legacy, 1);
    s.legacy = legacy;
    return ok && s.legacy == initial.legacy;
}

// Encodings with a time-only pass for the index and for seeks.
template <class Decoder>
constexpr bool kHasTimeScan = false;
template <>
constexpr bool kHasTimeScan<Evt3Decoder> = true;

template <class Decoder>
class RawFileReader final : public DvsFileReader {
public:
    using State = typename Decoder::State;

    RawFileReader(std::string path_, std::unique_ptr<FileSource> file_, RawHeader header_, State initial)
        : path(std::move(path_)),
          file(std::move(file_)),
          header(std::move(header_)),
          initialState(initial),
          state(initial),
          pool(std::make_shared<SlicePool>())
    {
        rawSize = file->size() - header.dataOffset;
        dataSize = rawSize / Decoder::kWordBytes * Decoder::kWordBytes;
    }

    void loadFile() override
    {
        if (loaded) return;
        loaded = true;
        IndexCache cache;
        const bool cacheable = cache.prepare(path, *file, header.dataOffset, cacheKind());
        std::string payload;
        if (!(cacheable && cache.load(payload) && restoreIndex(payload))) {
            const bool complete = scan();
            if (cacheable && complete) cache.store(saveIndex());
        }
        resetTo(0, initialState, firstTime);
        needSkip = false;
        prepareSlices();
    }

    void getStartTimestamp(uint64_t& timestamp) override
    {
        loadFile();
        timestamp = firstTime;
    }

    void getEndTimestamp(uint64_t& timestamp) override
    {
        loadFile();
        timestamp = lastTime;
    }

    bool seekTime(uint64_t timestamp) override
    {
        loadFile();
        if (!hasEvents || timestamp > lastTime) return false;
        // The last entry before which every event is earlier than the target.
        auto it = std::upper_bound(index.begin(), index.end(), timestamp,
                                   [](uint64_t t, const IndexEntry& e) { return t < e.maxPlusOne; });
        --it;  // the first entry has maxPlusOne 0, so there is one
        resetTo(it->offset, it->state, timestamp);
        needSkip = true;
        return true;
    }

    uint16_t getWidth() override { return header.width; }
    uint16_t getHeight() override { return header.height; }

    uint64_t getCurrentTimestamp() override
    {
        loadFile();
        return position;
    }

    RawEventStreamFormat getFormat() override
    {
        RawEventStreamFormat f;
        f.encoding = encodingName(Decoder::kEncoding);
        f.wordSizeBits = Decoder::kWordBytes * 8;
        f.header = header.keys;
        return f;
    }

    std::shared_ptr<std::vector<Event2D>> readNextSlice(uint64_t durationUs) override
    {
        loadFile();
        if (!hasEvents || position > lastTime) return nullptr;
        const uint64_t from = position;
        const uint64_t to = durationUs > kNoLimit - from ? kNoLimit : from + durationUs;
        std::unique_ptr<std::vector<Event2D>> slice = pool->acquire();
        VectorSink sink(*slice);
        if (needSkip) {
            skipTo(from);
            needSkip = false;
        }
        if (takePending(sink, to)) {
            sink.stopTime = to;
            run(sink);
        }
        sink.finish();
        position = to;
        return pool->share(std::move(slice));
    }

    uint64_t getEventCount() override
    {
        loadFile();
        return eventCount;
    }

    uint64_t getDataSize() override { return rawSize; }

    std::shared_ptr<std::vector<Event2D>> readNextEvents(uint32_t maxCount) override
    {
        loadFile();
        if (!hasEvents) return nullptr;
        if (needSkip) {
            skipTo(position);
            needSkip = false;
        }
        auto events = std::make_shared<std::vector<Event2D>>();
        while (pendingNext < pending.size() && events->size() < maxCount)
            events->push_back(pending[pendingNext++]);
        if (events->size() < maxCount) {
            BoundedVectorSink sink(*events, events->size(), maxCount);
            run(sink);
            sink.finish();
            if (events->size() > maxCount) {
                // The last word held more events than asked for: keep the rest for later.
                pending.assign(events->begin() + maxCount, events->end());
                pendingNext = 0;
                events->resize(maxCount);
            }
        }
        if (events->empty() && (maxCount > 0 || offset >= dataSize)) return nullptr;
        for (const Event2D& e : *events) position = std::max(position, e.timestamp);
        return events;
    }

private:
    struct IndexEntry {
        uint64_t offset;      // data offset of a word boundary
        uint64_t maxPlusOne;  // running maximum of the times before it, plus one (0: no event yet)
        State state;          // decoder state there
    };

    // Passes over the data once: times, count and index. False when the data
    // could not be read to its end.
    bool scan()
    {
        ScanSink sink;
        State s = initialState;
        uint64_t at = 0;
        index.clear();
        bool split = false;
        if constexpr (kHasTimeScan<Decoder>)
            split = dataSize >= scanSplitFrom() && std::thread::hardware_concurrency() >= 2;
        if (split) {
            if constexpr (kHasTimeScan<Decoder>) scanSplit(at, s, sink);
        } else {
            // Big files are read by a second thread while this one passes over them.
            std::unique_ptr<ReadAhead> ahead;
            if (dataSize >= kReadAheadFrom)
                ahead = std::make_unique<ReadAhead>(*file, header.dataOffset, header.dataOffset + dataSize,
                                                    kChunk);
            scanRange(at, dataSize, s, sink, ahead.get());
        }
        const bool complete = at >= dataSize;
        if (!complete) dataSize = at;  // unreadable from here: the data ends
        if (index.empty()) index.push_back({0, 0, initialState});
        eventCount = sink.count;
        hasEvents = sink.count > 0;
        firstTime = hasEvents ? sink.first : 0;
        lastTime = hasEvents ? sink.maxTime : 0;
        return complete;
    }

    // The pass over [at, to), from the state s: chunks end on multiples of
    // kChunk, an index entry at every multiple of kIndexStride. Reads through
    // `ahead` when given (it must deliver exactly these chunks). Stops where
    // the data cannot be read.
    void scanRange(uint64_t& at, uint64_t to, State& s, ScanSink& sink, ReadAhead* ahead)
    {
        while (at < to) {
            if (at % kIndexStride == 0) index.push_back({at, sink.count ? sink.maxTime + 1 : 0, s});
            const uint64_t end = std::min(to, (at / kChunk + 1) * kChunk);
            size_t got = 0;
            const uint8_t* words = ahead ? ahead->next(got) : fetch(at, end);
            if (!words || (ahead && got != end - at)) return;
            if constexpr (kHasTimeScan<Decoder>) {
                if (sink.count > 0) {
                    // Times and count only; the row state at the end comes from the words behind it.
                    const State known = s;
                    Evt3Count times{sink.count, sink.maxTime};
                    countEvt3Events(words, words + (end - at), s, times);
                    RowStateSearch search;
                    search.feed(words, words + (end - at));
                    search.finish(known, s);
                    sink.count = times.count;
                    sink.maxTime = times.maxTime;
                    at = end;
                    continue;
                }
            }
            Decoder::decode(words, words + (end - at), s, sink);
            at = end;
        }
    }

    // The pass over two threads, with the result of scanRange over the whole
    // data: this one takes the data up to the first TIME_HIGH at or after
    // the middle, a second one the rest (Evt3TailScan), and the two are
    // joined. Falls back to one thread when the first part has no event.
    void scanSplit(uint64_t& at, State& s, ScanSink& sink)
    {
        const uint64_t middle = dataSize / 2 & ~uint64_t(1);
        std::promise<uint64_t> tailStart;
        std::future<uint64_t> tailStartKnown = tailStart.get_future();
        std::atomic<bool> stop{false};
        Evt3TailScan tail;
        uint64_t tailEnd = middle;  // where the tail thread stopped
        std::thread tailThread([&] {
            std::vector<uint8_t> buffer(kChunk);
            uint64_t t = middle;
            bool started = false;
            while (t < dataSize && !stop.load(std::memory_order_relaxed)) {
                const uint64_t end = std::min(dataSize, (t / kChunk + 1) * kChunk);
                if (!file->readAt(header.dataOffset + t, buffer.data(), size_t(end - t))) break;
                const uint8_t* p = buffer.data();
                const uint8_t* e = p + (end - t);
                if (!started) {
                    while (p != e && evt3::type(load16(p)) != evt3::TimeHigh) p += 2;
                    t += uint64_t(p - buffer.data());
                    if (p == e) continue;
                    started = true;
                    tailStart.set_value(t);
                }
                tail.feed(t, p, e, kIndexStride);
                t = end;
            }
            if (!started) tailStart.set_value(t);
            tailEnd = t;
        });
        // The second thread ends before this function does, however it ends.
        struct Joiner {
            std::atomic<bool>& stop;
            std::thread& thread;
            ~Joiner()
            {
                stop = true;
                if (thread.joinable()) thread.join();
            }
        } joiner{stop, tailThread};
        scanRange(at, middle, s, sink, nullptr);
        const uint64_t start = tailStartKnown.get();
        if (at == middle) scanRange(at, start, s, sink, nullptr);
        if (at != start || sink.count == 0) {
            // The first part has no event (its first time comes from a full
            // decode) or could not be read: one thread goes on alone.
            stop = true;
            tailThread.join();
            if (at == start) scanRange(at, dataSize, s, sink, nullptr);
            return;
        }
        tailThread.join();
        Evt3TailScan::Joined joined = tail.join(s, sink.count, sink.maxTime, kIndexStride);
        for (const auto& e : joined.entries) index.push_back({e.offset, e.maxPlusOne, e.state});
        sink.count = joined.events;
        sink.maxTime = joined.maxTime;
        s = joined.state;
        at = tailEnd;
    }

    // What an index cache entry of this reader is for: the encoding and the
    // layout of the index.
    std::string cacheKind() const
    {
        return std::string("raw-index-1;") + encodingName(Decoder::kEncoding) +
               ";stride=" + std::to_string(kIndexStride);
    }

    std::string saveIndex() const
    {
        CacheWriter w;
        for (uint64_t v : {dataSize, eventCount, firstTime, lastTime, uint64_t(index.size())}) w.u64(v);
        for (const IndexEntry& e : index) {
            w.u64(e.offset);
            w.u64(e.maxPlusOne);
            writeState(w, e.state);
        }
        return std::move(w.bytes);
    }

    // Takes the index from a cache entry's payload if it fits this file;
    // nothing changes otherwise.
    bool restoreIndex(const std::string& payload)
    {
        CacheReader r{reinterpret_cast<const uint8_t*>(payload.data()),
                      reinterpret_cast<const uint8_t*>(payload.data()) + payload.size()};
        uint64_t size = 0, count = 0, first = 0, last = 0, entries = 0;
        const uint64_t wantedEntries = dataSize == 0 ? 1 : (dataSize + kIndexStride - 1) / kIndexStride;
        if (!(r.read(size, dataSize) && size == dataSize && r.read(count, dataSize * 6) &&
              r.read(first, ~uint64_t(0)) && r.read(last, ~uint64_t(0)) && r.read(entries, wantedEntries) &&
              entries == wantedEntries))
            return false;
        if (count == 0 ? (first != 0 || last != 0) : first > last) return false;
        std::vector<IndexEntry> restored(size_t(entries), IndexEntry{0, 0, initialState});
        uint64_t previous = 0;
        for (uint64_t i = 0; i < entries; ++i) {
            IndexEntry& e = restored[size_t(i)];
            if (!(r.read(e.offset, dataSize) && e.offset == i * kIndexStride &&
                  r.read(e.maxPlusOne, count ? last + 1 : 0) && e.maxPlusOne >= previous &&
                  readState(r, initialState, e.state)))
                return false;
            previous = e.maxPlusOne;
        }
        if (!r.atEnd() || restored[0].maxPlusOne != 0) return false;
        index = std::move(restored);
        eventCount = count;
        hasEvents = count > 0;
        firstTime = first;
        lastTime = last;
        return true;
    }

    // Readies the slice vectors for slices at the file's mean rate, so that
    // the first slices do not meet fresh memory.
    void prepareSlices()
    {
        if (!hasEvents) return;
        const double span = double(std::max<uint64_t>(lastTime - firstTime, 1));
        const double perSlice = double(eventCount) * double(kPreparedSliceUs) / span * 1.25;
        const size_t events = size_t(
            std::min<double>(std::min<double>(perSlice, double(eventCount)), double(kMaxPreparedEvents)));
        pool->prepare(events, std::min<size_t>(events, kMaxWrittenEvents));
    }

    // The data bytes [from, to) (at most one chunk), or nullptr when they cannot be read.
    const uint8_t* fetch(uint64_t from, uint64_t to)
    {
        return file->read(header.dataOffset + from, size_t(to - from));
    }

    void resetTo(uint64_t offset_, const State& s, uint64_t position_)
    {
        offset = offset_;
        state = s;
        position = position_;
        pending.clear();
        pendingNext = 0;
    }

    // Decodes from the read position into the sink until it stops or the data ends.
    template <class Sink>
    void run(Sink& sink)
    {
        while (offset < dataSize) {
            const uint64_t chunkEnd = std::min(dataSize, (offset / kChunk + 1) * kChunk);
            const uint8_t* words = fetch(offset, chunkEnd);
            if (!words) {
                dataSize = offset;
                return;
            }
            const uint8_t* stopped = Decoder::decode(words, words + (chunkEnd - offset), state, sink);
            offset += uint64_t(stopped - words);
            if (offset != chunkEnd) return;
        }
    }

    // Drops the events before the one where the running maximum reaches t.
    void skipTo(uint64_t t)
    {
        while (pendingNext < pending.size() && pending[pendingNext].timestamp < t) ++pendingNext;
        if (pendingNext < pending.size()) return;
        if constexpr (kHasTimeScan<Decoder>) {
            if (state.hasTimeHigh) timeScanTo(t);
        }
        SkipSink skip;
        skip.stopTime = t;
        run(skip);
    }

    // Moves over whole groups of words whose events are all earlier than t,
    // following the time only, then recovers the row state there.
    void timeScanTo(uint64_t t)
    {
        const uint64_t knownAt = offset;
        const State known = state;
        Evt3TimeScan ignored;
        while (offset < dataSize) {
            const uint64_t chunkEnd = std::min(dataSize, (offset / kChunk + 1) * kChunk);
            const uint8_t* words = fetch(offset, chunkEnd);
            if (!words) break;
            const uint8_t* stopped = scanEvt3Times(words, words + (chunkEnd - offset), state, t, ignored);
            offset += uint64_t(stopped - words);
            if (offset != chunkEnd) break;
        }
        // Backward, chunk by chunk, to the words that set the row.
        RowStateSearch search;
        uint64_t back = offset;
        while (back > knownAt && !search.done()) {
            const uint64_t from = std::max(knownAt, back > kChunk ? back - kChunk : 0);
            const uint8_t* words = fetch(from, back);
            if (!words) break;
            search.feed(words, words + (back - from));
            back = from;
        }
        search.finish(known, state);
    }

    // Moves events left over from readNextEvents into the slice; false when
    // the slice already ends among them.
    bool takePending(VectorSink& sink, uint64_t to)
    {
        while (pendingNext < pending.size()) {
            const Event2D& e = pending[pendingNext];
            if (e.timestamp >= to) return false;
            auto c = sink.open();
            sink.room(c, 1);
            sink.event(c, e.x, e.y, e.polarity, e.timestamp);
            sink.close(c);
            ++pendingNext;
        }
        return true;
    }

    const std::string path;
    std::unique_ptr<FileSource> file;
    RawHeader header;
    uint64_t rawSize = 0;   // bytes after the header
    uint64_t dataSize = 0;  // whole words after the header
    const State initialState;

    bool loaded = false;
    bool hasEvents = false;
    uint64_t firstTime = 0;  // time of the first event
    uint64_t lastTime = 0;   // largest event time (the running maximum at the end)
    uint64_t eventCount = 0;
    std::vector<IndexEntry> index;

    // Read position: the decoder stands at the first event of the slice that
    // starts at `position` (after a seek, somewhere before it: needSkip).
    uint64_t position = 0;
    uint64_t offset = 0;
    State state;
    bool needSkip = false;
    std::vector<Event2D> pending;  // events decoded by readNextEvents but not yet returned
    size_t pendingNext = 0;

    std::shared_ptr<SlicePool> pool;
};

}  // namespace
}  // namespace detail

std::unique_ptr<DvsFileReader> DvsFileReader::createFileReader(std::string path)
{
    using namespace detail;
    auto file = std::make_unique<FileSource>();
    if (!file->open(path)) return nullptr;
    const size_t headBytes = size_t(std::min<uint64_t>(file->size(), kMaxHeaderBytes));
    const uint8_t* head = file->read(0, std::min(headBytes, FileSource::kBufferBytes));
    if (!head) return nullptr;
    RawHeader header = parseRawHeader(reinterpret_cast<const char*>(head), headBytes);
    switch (header.encoding) {
        case Encoding::Evt3:
            return std::make_unique<RawFileReader<Evt3Decoder>>(path, std::move(file), std::move(header),
                                                                Evt3State{});
        case Encoding::Evt2:
            return std::make_unique<RawFileReader<Evt2Decoder>>(path, std::move(file), std::move(header),
                                                                Evt2xState{});
        case Encoding::Evt21: {
            Evt21State s;
            s.legacy = header.legacyEndianness;
            return std::make_unique<RawFileReader<Evt21Decoder>>(path, std::move(file), std::move(header), s);
        }
        default:
            return nullptr;
    }
}

}  // namespace orvane
