#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "filters/BackgroundActivityFilter.h"
#include "filters/FilterSettings.h"
#include "filters/HotPixelFilter.h"
#include "filters/RefractoryFilter.h"
#include "orvane/driver.h"

namespace filters {

class BandThreads;

// Events into the chain and out of each stage, summed over the runs applied
// since the counts were last cleared. A stage that is off passes what it
// gets.
struct ChainCounts {
    uint64_t in = 0;
    uint64_t afterRegion = 0;
    uint64_t afterFlip = 0;
    uint64_t afterHotPixels = 0;
    uint64_t afterRefractory = 0;
    uint64_t afterActivity = 0;  // what the chain passes

    uint64_t out() const { return afterActivity; }
};

// The event filters of a sensor, in their order: region of interest, flips,
// hot pixels, refractory period, background activity. Runs of events go
// through in time order; the refractory and background-activity stages
// remember each pixel's times from one run to the next, until reset() (a
// seek, another recording) or a change of settings or sensor size.
//
// With any stage on, events outside the sensor are dropped. With every stage
// off the events pass untouched.
//
// With several threads, the refractory and background-activity stages split
// the sensor into bands of rows, one per thread: a band keeps the times of
// its own rows and of one row above and below (their times follow the same
// events as in one table, since a pixel's time never depends on its
// neighbours' outcome), and passes or drops the events of its own rows. The
// events passed, and their counts, are the same whatever the bands and
// threads.
//
// Not thread-safe: one chain per thread of events (the threads that share
// the bands are the chain's own).
class FilterChain {
public:
    // Runs shorter than this stay on the calling thread.
    static constexpr size_t kThreadedFrom = 4096;

    explicit FilterChain(int width = 1280, int height = 720);
    ~FilterChain();
    FilterChain(const FilterChain&) = delete;
    FilterChain& operator=(const FilterChain&) = delete;

    // Two threads on a machine with two cores or more, one otherwise.
    static int defaultThreads();
    // Filters runs of at least `threadedFrom` events on `count` threads (the
    // calling one and count - 1 of the chain's own).
    void setThreads(int count, size_t threadedFrom = kThreadedFrom);
    int threads() const { return threadCount; }
    // Splits the sensor into `count` bands of rows (at most one per row),
    // shared out between the threads; 0, the default: one per thread.
    // Forgets the pixels' times when the bands change.
    void setBands(int count);
    int bands() const { return int(bandStates.size()); }

    // The sensor's size; forgets the pixels' times when it changes.
    void setSensorSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Forgets the pixels' times when the settings differ from those in use.
    void setSettings(const FilterSettings& settings);
    const FilterSettings& settings() const { return current; }
    bool anyOn() const { return current.anyOn(); }
    // Forgets the pixels' times (the next event of each pixel is its first).
    void reset();

    // Filters [first, last) in place: those passed, in order, at the front;
    // returns their end.
    orvane::Event2D* apply(orvane::Event2D* first, orvane::Event2D* last);
    // The same on a vector, resized to the events passed.
    void apply(std::vector<orvane::Event2D>& events);
    // Filters a copy of [first, last) into `out` (cleared first; its storage
    // is reused from one call to the next).
    void applyCopy(const orvane::Event2D* first, const orvane::Event2D* last,
                   std::vector<orvane::Event2D>& out);

    const ChainCounts& counts() const { return counted; }
    void clearCounts() { counted = {}; }

private:
    // The rows whose events a band passes or drops, and its stages' tables.
    struct Band {
        unsigned rowFrom = 0;  // its rows: [rowFrom, rowTo)
        unsigned rowTo = 0;
        unsigned haloFrom = 0;  // the rows of its tables: [haloFrom, haloTo),
        unsigned haloTo = 0;    // one more above and below where there is one
        RefractoryFilter refractory;
        BackgroundActivityFilter activity;
        uint64_t passedRefractory = 0;  // of its own rows, in the run
    };
    // Events kept by the first stages of a run (before and after the flips).
    struct FirstCounts {
        uint64_t afterRegion = 0;
        uint64_t afterFlip = 0;
        uint64_t afterHotPixels = 0;
    };
    // Kept events of a part of a run, [first, last).
    struct Segment {
        orvane::Event2D* first;
        orvane::Event2D* last;
    };
    // An event a band filters: its place in the run, pixel and time.
    struct Pick {
        uint32_t at;
        uint16_t x;
        uint16_t y;
        uint64_t t;
    };
    // The events a band filters from one part of the run, in order (read
    // in one sweep, where their places in the run are far apart).
    struct Picks {
        std::vector<Pick> events;
        size_t count = 0;
    };

    void configure();
    // No stage but the refractory and background-activity ones changes the
    // events inside the sensor.
    bool onlyStatefulStages() const;
    // Those two stages alone, with one band, in one pass over [first, last),
    // the events passed written from `out` on (`first` itself, or another
    // buffer); returns their end.
    orvane::Event2D* applyStatefulStages(const orvane::Event2D* first, const orvane::Event2D* last,
                                         orvane::Event2D* out);
    // Region, flips and hot pixels over [block, blockEnd), the events kept
    // moved down to `kept` (at most block); returns the end of those kept.
    orvane::Event2D* keepFirstStages(orvane::Event2D* block, orvane::Event2D* blockEnd, orvane::Event2D* kept,
                                     FirstCounts& counts) const;
    // The whole chain in bands (the refractory or background-activity stage
    // on) over [first, last), in place, or over a copy of the run at
    // `source` into [first, last); returns the end of the events passed.
    // The counts but `in` are added.
    orvane::Event2D* applyInBands(const orvane::Event2D* source, orvane::Event2D* first,
                                  orvane::Event2D* last);
    // The same on runs of less than 2^32 events.
    orvane::Event2D* applyPieceInBands(const orvane::Event2D* source, orvane::Event2D* first,
                                       orvane::Event2D* last, bool withRefractory, bool withActivity);
    // The first stages over one part of the run [first, first + count) of
    // `parts` (copied from `source` first when it is not `first`), and the
    // events kept picked for the bands.
    void firstStagesOfPart(const orvane::Event2D* source, orvane::Event2D* first, size_t count, int part,
                           int parts);
    // One band over the events picked for it: marks in passes[i] whether
    // the event first + i of its own rows passes.
    void filterBand(int band, int parts, uint8_t* passes, bool withRefractory, bool withActivity);

    int width_;
    int height_;
    FilterSettings current;
    HotPixelFilter hotPixels;
    int threadCount;
    size_t threadedFrom = kThreadedFrom;
    int bandsAsked = 0;  // 0: chosen from the tables' size
    std::vector<Band> bandStates;
    // Per row: its band (low 16 bits), whether the band above (bit 16) and
    // the band below (bit 17) keep it too.
    std::vector<uint32_t> rowBands;
    std::unique_ptr<BandThreads> pool;  // made for the first threaded run
    // Of the run being filtered: its parts' kept events and counts, the
    // events picked for each band from each part (part * bands + band), and
    // whether each passes.
    std::vector<Segment> segments;
    std::vector<FirstCounts> segmentCounts;
    std::vector<Picks> picks;
    std::vector<uint8_t> passMarks;
    ChainCounts counted;
};

}  // namespace filters
