// The DvsFileReader of every format whose events are numbered records: the
// format loads its file, decodes runs of records and finds where a time
// begins; this class gives them the raw reader's slice, seek and end
// behaviour (see driver/README.md):
//
// - a slice [a, b) holds the events from the read position up to the first
//   event whose time is at least b; quiet windows give an empty vector, and
//   past the last event (the largest time) the pointer is empty;
// - seekTime(t) puts the read position at the first event whose time is at
//   least t, and is refused (position unchanged) beyond the last event;
// - readNextEvents(n) gives up to n events in file order.
//
// Events outside a stated width x height are left out and counted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/SlicePool.h"
#include "orvane/driver.h"

namespace orvane::formats {

class IndexedEventReader : public DvsFileReader {
public:
    IndexedEventReader();
    ~IndexedEventReader() override;

    // Loads the file. False when it cannot be read as this format; error()
    // then says why and the reader holds no event.
    bool open();
    const std::string& error() const { return message; }

    void loadFile() override;
    void getStartTimestamp(uint64_t& timestamp) override;
    void getEndTimestamp(uint64_t& timestamp) override;
    bool seekTime(uint64_t timestamp) override;
    uint16_t getWidth() override { return info.width; }
    uint16_t getHeight() override { return info.height; }
    uint64_t getCurrentTimestamp() override;
    RawEventStreamFormat getFormat() override;
    std::shared_ptr<std::vector<Event2D>> readNextSlice(uint64_t durationUs) override;
    uint64_t getEventCount() override;
    uint64_t getDataSize() override { return info.dataSize; }
    std::shared_ptr<std::vector<Event2D>> readNextEvents(uint32_t maxCount) override;

protected:
    // What load() finds.
    struct Info {
        std::string encoding;                       // the format's name ("DAT", "NPY", ...)
        uint32_t wordSizeBits = 0;                  // bits per record, 0 when records vary
        std::map<std::string, std::string> header;  // the file's keys and the reader's notes
        uint64_t records = 0;                       // records decode() walks over
        uint64_t events = 0;                        // events among them, clipped ones left out
        bool hasEvents = false;                     // at least one event
        uint64_t firstTime = 0;                     // time of the first event
        uint64_t lastTime = 0;                      // largest event time
        uint16_t width = 0;                         // geometry; events beyond it are left out
        uint16_t height = 0;
        uint64_t dataSize = 0;  // bytes of event data
        // True when `events` already leaves out the clipped events (a pass
        // over the data at load); false when they are counted as they are read.
        bool clippedCounted = true;
        uint64_t clipped = 0;  // events outside the geometry found at load
    };

    // The largest coordinates of a recording's events, for a geometry from
    // the events' extent. Events at 65535 lie beyond any geometry that fits
    // in 16 bits and are clipped.
    struct Extent {
        uint16_t maxX = 0;
        uint16_t maxY = 0;
        uint64_t atLimit = 0;  // events with x or y 65535
        uint64_t events = 0;
        void add(const Event2D& e)
        {
            maxX = e.x > maxX ? e.x : maxX;
            maxY = e.y > maxY ? e.y : maxY;
            atLimit += e.x == 65535 || e.y == 65535;
            ++events;
        }
    };
    // Takes the geometry from the extent (nothing for no event); adds the
    // events at the limit to info.clipped.
    void takeExtent(const Extent& extent);

    // Reads the file's header and whatever the format needs to decode and
    // seek; fills `info`. False, with the reason in `error`, when the file
    // cannot be read.
    virtual bool load(std::string& error) = 0;
    // Decodes records from `index` (at most n of them) into out, moves index
    // past the records it used and returns the events written. Using no
    // record means the data ends (or cannot be read from there).
    virtual size_t decode(uint64_t& index, size_t n, Event2D* out) = 0;
    // The first record from which every event's time is at least t, for
    // records in time order: a binary search over timeAt by default.
    virtual uint64_t lowerBound(uint64_t t);
    // The time of one record (for the default lowerBound).
    virtual uint64_t timeAt(uint64_t index);
    // Records decoded at a time.
    virtual size_t batchRecords() const { return 8192; }

    Info info;

private:
    // Decodes the next records into out (room for batchRecords() events),
    // leaving out clipped events; the events written, 0 at the end of the
    // data.
    size_t decodeBatch(Event2D* out);
    // Refills the decoded events; false at the end of the data.
    bool refill();
    // The first record at or after `found` or among the few before it whose
    // event is at or after t.
    uint64_t earliestAtOrAfter(uint64_t found, uint64_t t);
    // Whether any of the n events lies outside width x height.
    static bool anyOutside(const Event2D* events, size_t n, uint16_t width, uint16_t height);
    // Leaves out events outside the geometry from [first, first + n); the count left.
    size_t clip(Event2D* first, size_t n);

    static constexpr uint64_t kSeekLookBack = 256;  // records looked at before a binary search's result

    std::string message;
    bool opened = false;
    bool loadFailed = false;
    bool clipping = false;  // events outside the geometry may come

    uint64_t position = 0;  // read position, microseconds
    uint64_t index = 0;     // next record to decode
    bool dataEnded = false;
    std::vector<Event2D> decoded;  // decoded events not yet handed out: [decodedNext, decodedEnd)
    size_t decodedNext = 0;
    size_t decodedEnd = 0;
    uint64_t clippedRead = 0;  // events left out while reading (when not counted at load)

    std::shared_ptr<SlicePool> pool;
};

}  // namespace orvane::formats
