// DvsFileReader for raw event files: one reader class over the decode core
// of each encoding.
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "decode_sinks.h"
#include "evt21_decoder.h"
#include "evt2_decoder.h"
#include "evt3_decoder.h"
#include "mapped_file.h"
#include "orvane/driver.h"
#include "raw_header.h"
#include "slice_pool.h"

namespace orvane {
namespace detail {
namespace {

constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
// Data between two index entries: a seek decodes at most this much before it
// reaches its slice.
constexpr size_t kIndexStride = size_t(2) << 20;
// Pages behind the read position are given back in steps of this size.
constexpr size_t kReleaseStep = size_t(32) << 20;
// Decoding goes in chunks of this size; the pages of the next chunk are mapped ahead.
constexpr size_t kChunk = size_t(1) << 20;

template <class Decoder>
class RawFileReader final : public DvsFileReader {
public:
    using State = typename Decoder::State;

    RawFileReader(std::unique_ptr<MappedFile> file_, RawHeader header_, State initial)
        : file(std::move(file_)), header(std::move(header_)), initialState(initial), state(initial),
          pool(std::make_shared<SlicePool>()) {
        data = file->data() + header.dataOffset;
        rawSize = file->size() - header.dataOffset;
        dataSize = rawSize / Decoder::kWordBytes * Decoder::kWordBytes;
    }

    void loadFile() override {
        if (loaded) return;
        loaded = true;
        ScanSink scan;
        State s = initialState;
        size_t offset = 0;
        index.clear();
        while (offset < dataSize) {
            index.push_back({offset, scan.count ? scan.maxTime + 1 : 0, s});
            const size_t end = std::min(dataSize, offset + kIndexStride);
            file->prefetch(header.dataOffset + offset, end - offset);
            Decoder::decode(data + offset, data + end, s, scan);
            offset = end;
            if (offset % kReleaseStep == 0) releaseBehind(offset);
        }
        if (index.empty()) index.push_back({0, 0, initialState});
        eventCount = scan.count;
        hasEvents = scan.count > 0;
        firstTime = hasEvents ? scan.first : 0;
        lastTime = hasEvents ? scan.maxTime : 0;
        file->release(header.dataOffset, dataSize);
        released = 0;
        resetTo(0, initialState, firstTime);
        needSkip = false;
    }

    void getStartTimestamp(uint64_t& timestamp) override {
        loadFile();
        timestamp = firstTime;
    }

    void getEndTimestamp(uint64_t& timestamp) override {
        loadFile();
        timestamp = lastTime;
    }

    bool seekTime(uint64_t timestamp) override {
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

    uint64_t getCurrentTimestamp() override {
        loadFile();
        return position;
    }

    RawEventStreamFormat getFormat() override {
        RawEventStreamFormat f;
        f.encoding = encodingName(encodingOf());
        f.wordSizeBits = Decoder::kWordBytes * 8;
        f.header = header.keys;
        return f;
    }

    std::shared_ptr<std::vector<Event2D>> readNextSlice(uint64_t durationUs) override {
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

    uint64_t getEventCount() override {
        loadFile();
        return eventCount;
    }

    uint64_t getDataSize() override { return rawSize; }

    std::shared_ptr<std::vector<Event2D>> readNextEvents(uint32_t maxCount) override {
        loadFile();
        if (!hasEvents) return nullptr;
        if (needSkip) {
            skipTo(position);
            needSkip = false;
        }
        auto events = std::make_shared<std::vector<Event2D>>();
        while (pendingNext < pending.size() && events->size() < maxCount) events->push_back(pending[pendingNext++]);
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
        size_t offset;        // data offset of a word boundary
        uint64_t maxPlusOne;  // running maximum of the times before it, plus one (0: no event yet)
        State state;          // decoder state there
    };

    Encoding encodingOf() const {
        if (Decoder::kWordBytes == 2) return Encoding::Evt3;
        if (Decoder::kWordBytes == 4) return Encoding::Evt2;
        return Encoding::Evt21;
    }

    void resetTo(size_t offset_, const State& s, uint64_t position_) {
        offset = offset_;
        state = s;
        position = position_;
        pending.clear();
        pendingNext = 0;
        if (released > offset) released = offset / kReleaseStep * kReleaseStep;
        prefetched = offset;
    }

    // Decodes from the read position into the sink until it stops or the data ends.
    template <class Sink>
    void run(Sink& sink) {
        while (offset < dataSize) {
            const size_t chunkEnd = std::min(dataSize, (offset / kChunk + 1) * kChunk);
            if (chunkEnd > prefetched || offset + kChunk < prefetched - 2 * kChunk) {
                const size_t from = std::max(offset, prefetched > offset && prefetched < chunkEnd ? prefetched : offset);
                file->prefetch(header.dataOffset + from, chunkEnd + kChunk - from);
                prefetched = chunkEnd + kChunk;
            }
            const uint8_t* stopped = Decoder::decode(data + offset, data + chunkEnd, state, sink);
            offset = size_t(stopped - data);
            if (offset >= released + 2 * kReleaseStep) releaseBehind(offset - kReleaseStep);
            if (offset != chunkEnd) return;
        }
    }

    // Drops the events before the one where the running maximum reaches t.
    void skipTo(uint64_t t) {
        while (pendingNext < pending.size() && pending[pendingNext].timestamp < t) ++pendingNext;
        if (pendingNext < pending.size()) return;
        SkipSink skip;
        skip.stopTime = t;
        run(skip);
    }

    // Moves events left over from readNextEvents into the slice; false when
    // the slice already ends among them.
    bool takePending(VectorSink& sink, uint64_t to) {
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

    void releaseBehind(size_t upTo) {
        if (upTo <= released) return;
        file->release(header.dataOffset + released, upTo - released);
        released = upTo;
    }

    std::unique_ptr<MappedFile> file;
    RawHeader header;
    const uint8_t* data = nullptr;  // first byte after the header
    size_t rawSize = 0;             // bytes after the header
    size_t dataSize = 0;            // whole words after the header
    const State initialState;

    bool loaded = false;
    bool hasEvents = false;
    uint64_t firstTime = 0;    // time of the first event
    uint64_t lastTime = 0;     // largest event time (the running maximum at the end)
    uint64_t eventCount = 0;
    std::vector<IndexEntry> index;

    // Read position: the decoder stands at the first event of the slice that
    // starts at `position` (after a seek, somewhere before it: needSkip).
    uint64_t position = 0;
    size_t offset = 0;
    State state;
    bool needSkip = false;
    std::vector<Event2D> pending;  // events decoded by readNextEvents but not yet returned
    size_t pendingNext = 0;
    size_t released = 0;    // data before this offset has been given back
    size_t prefetched = 0;  // data up to this offset has been mapped ahead

    std::shared_ptr<SlicePool> pool;
};

}  // namespace
}  // namespace detail

std::unique_ptr<DvsFileReader> DvsFileReader::createFileReader(std::string path) {
    using namespace detail;
    auto file = std::make_unique<MappedFile>();
    if (!file->open(path)) return nullptr;
    RawHeader header = parseRawHeader(reinterpret_cast<const char*>(file->data()), file->size());
    switch (header.encoding) {
    case Encoding::Evt3:
        return std::make_unique<RawFileReader<Evt3Decoder>>(std::move(file), std::move(header), Evt3State{});
    case Encoding::Evt2:
        return std::make_unique<RawFileReader<Evt2Decoder>>(std::move(file), std::move(header), Evt2xState{});
    case Encoding::Evt21: {
        Evt21State s;
        s.legacy = header.legacyEndianness;
        return std::make_unique<RawFileReader<Evt21Decoder>>(std::move(file), std::move(header), s);
    }
    default:
        return nullptr;
    }
}

}  // namespace orvane
