#include "filters/FilterChain.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "filters/BandThreads.h"
#include "filters/FlipFilter.h"
#include "filters/RegionFilter.h"

namespace filters {

namespace {

using Passed = BackgroundActivityFilter::Passed;

// The refractory and background-activity stages on one event inside the
// sensor, either off. With both on the refractory stage runs inside the
// other (on its table), and its own Run is idle.
inline Passed passBoth(RefractoryFilter::Run& refractory, BackgroundActivityFilter::Run& activity,
                       bool withRefractory, bool withActivity, unsigned x, unsigned y, uint64_t t)
{
    if (withActivity) return activity.take(x, y, t);
    if (withRefractory) {
        const bool passed = refractory.passes(x, y, t);
        return {passed, passed};
    }
    return {true, true};
}

constexpr uint32_t kBandOfRow = 0xffff;
constexpr uint32_t kAlsoAbove = uint32_t(1) << 16;  // the row is in the band above's tables too
constexpr uint32_t kAlsoBelow = uint32_t(1) << 17;  // and in the band below's

bool sameSettings(const FilterSettings& a, const FilterSettings& b)
{
    return a.regionOn == b.regionOn && a.region == b.region && a.flipX == b.flipX && a.flipY == b.flipY &&
           a.hotPixelsOn == b.hotPixelsOn && a.hotPixels == b.hotPixels && a.refractoryOn == b.refractoryOn &&
           a.refractoryUs == b.refractoryUs && a.activityOn == b.activityOn && a.activityUs == b.activityUs &&
           a.activityNeighbours == b.activityNeighbours;
}

}  // namespace

FilterChain::FilterChain(int width, int height)
    : width_(width), height_(height), threadCount(defaultThreads())
{
    configure();
}

FilterChain::~FilterChain() = default;

int FilterChain::defaultThreads()
{
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

void FilterChain::setThreads(int count, size_t threadedFromEvents)
{
    threadedFrom = threadedFromEvents;
    count = std::max(count, 1);
    if (count == threadCount) return;
    threadCount = count;
    if (bandsAsked == 0) configure();
}

void FilterChain::setBands(int count)
{
    count = std::max(count, 0);
    if (count == bandsAsked) return;
    bandsAsked = count;
    configure();
}

void FilterChain::setSensorSize(int width, int height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    configure();
}

void FilterChain::setSettings(const FilterSettings& settings)
{
    if (sameSettings(settings, current)) return;
    current = settings;
    configure();
}

void FilterChain::reset()
{
    for (Band& band : bandStates) {
        if (current.refractoryOn) band.refractory.reset();
        if (current.activityOn) band.activity.reset();
    }
}

void FilterChain::configure()
{
    static const HotPixelMask kNoMask;
    const HotPixelMask& mask = current.hotPixelsOn && current.hotPixels ? *current.hotPixels : kNoMask;
    hotPixels.setMask(mask, current.flipX, current.flipY, width_, height_);
    // One band per thread unless asked otherwise, at most one per row.
    const unsigned rows = unsigned(std::min(std::max(height_, 0), 65535));
    const int wanted = bandsAsked > 0 ? bandsAsked : threadCount;
    const unsigned count = std::max(1u, std::min(unsigned(wanted), rows));
    bandStates.clear();
    bandStates.resize(count);
    rowBands.assign(rows, 0);
    for (unsigned b = 0; b < count; ++b) {
        Band& band = bandStates[b];
        band.rowFrom = unsigned(uint64_t(rows) * b / count);
        band.rowTo = unsigned(uint64_t(rows) * (b + 1) / count);
        band.haloFrom = band.rowFrom > 0 ? band.rowFrom - 1 : 0;
        band.haloTo = std::min(rows, band.rowTo + 1);
        const int tableRows = int(band.haloTo - band.haloFrom);
        // With both on, the refractory stage runs on the background-activity
        // stage's times (the same times: every event the one passes reaches
        // the other): one table, one cell per event.
        const bool refractoryAlone = current.refractoryOn && !current.activityOn;
        band.refractory.resize(refractoryAlone ? width_ : 0, refractoryAlone ? tableRows : 0);
        band.refractory.setPeriod(current.refractoryUs);
        band.activity.resize(current.activityOn ? width_ : 0, current.activityOn ? tableRows : 0);
        band.activity.setWindow(current.activityUs);
        band.activity.setNeighbours(current.activityNeighbours);
        band.activity.setRefractory(current.refractoryOn, current.refractoryUs);
        for (unsigned y = band.rowFrom; y < band.rowTo; ++y) {
            rowBands[y] = b | (y == band.rowFrom && b > 0 ? kAlsoAbove : 0u) |
                          (y + 1 == band.rowTo && b + 1 < count ? kAlsoBelow : 0u);
        }
    }
}

orvane::Event2D* FilterChain::keepFirstStages(orvane::Event2D* block, orvane::Event2D* blockEnd,
                                              orvane::Event2D* kept, FirstCounts& counts) const
{
    // Without branches: the events inside the region and the sensor and
    // not hot are kept, flipped. With the region and the hot pixels both
    // on, one loop does the three stages (one pass over the events instead
    // of three); otherwise each stage's own loop is the faster.
    const bool hotOn = current.hotPixelsOn && hotPixels.anyHot();
    if (current.regionOn && hotOn) {
        orvane::Event2D* const from = kept;
        uint64_t inRegionCount = 0, insideCount = 0;
        const Region r = current.region;
        const Flip f(current.flipX, current.flipY, width_, height_);
        const HotPixelFilter::Lookup mask = hotPixels.lookup();
        orvane::Event2D* k = kept;
        for (orvane::Event2D* e = block; e != blockEnd; ++e) {
            const unsigned sx = e->x, sy = e->y;
            const bool in = inRegion(r, sx, sy);
            const bool inside = in & f.inside(sx, sy);
            // Outside the sensor the coordinates become those of a pixel
            // inside it, for the look-up (the event is dropped).
            const unsigned zero = 0u - unsigned(inside);
            const unsigned x = f.x(sx) & zero, y = f.y(sy) & zero;
            inRegionCount += in;
            insideCount += inside;
            orvane::Event2D flipped = *e;
            flipped.x = uint16_t(x);
            flipped.y = uint16_t(y);
            *k = flipped;
            k += inside & !mask.isHot(x, y);
        }
        counts.afterRegion += inRegionCount;
        counts.afterFlip += insideCount;
        counts.afterHotPixels += uint64_t(k - from);
        return k;
    }
    orvane::Event2D* end = blockEnd;
    if (current.regionOn) end = keepRegion(current.region, block, end);
    counts.afterRegion += uint64_t(end - block);
    end = flipEvents(current.flipX, current.flipY, width_, height_, block, end);
    counts.afterFlip += uint64_t(end - block);
    if (hotOn) end = hotPixels.apply(block, end);
    counts.afterHotPixels += uint64_t(end - block);
    // Nothing dropped before: the events are in place already.
    return kept == block ? end : std::copy(block, end, kept);
}

orvane::Event2D* FilterChain::apply(orvane::Event2D* first, orvane::Event2D* last)
{
    const uint64_t in = uint64_t(last - first);
    counted.in += in;
    if (!current.anyOn()) {
        counted.afterRegion += in;
        counted.afterFlip += in;
        counted.afterHotPixels += in;
        counted.afterRefractory += in;
        counted.afterActivity += in;
        return last;
    }
    Band& whole = bandStates.front();
    const bool refractoryOn = current.refractoryOn && whole.refractory.sized();
    const bool activityOn = current.activityOn && whole.activity.sized();
    const bool secondPass = refractoryOn || activityOn;
    if (secondPass && bandStates.size() == 1 && onlyStatefulStages()) {
        counted.in -= in;  // counted again there
        return applyStatefulStages(first, last, first);
    }
    if (secondPass && bandStates.size() > 1) return applyInBands(first, first, last);
    // One band: blocks of events small enough to stay in the first-level
    // cache: a first pass keeps the events inside the region and the sensor
    // and not hot, and flips them; a second pass, trailing it, runs the
    // refractory and background-activity stages on what the first kept,
    // asking for the cells of the events a few places ahead.
    FirstCounts firstCounts;
    uint64_t afterRefractory = 0;
    constexpr ptrdiff_t kBlock = 256;
    constexpr ptrdiff_t kAhead = 32;
    orvane::Event2D* out = first;      // the end of the events passed
    orvane::Event2D* pending = first;  // kept by the first pass, not yet by the second
    orvane::Event2D* kept = first;     // the end of those kept by the first pass
    // The second pass over [pending, stop); the events up to `known` are
    // those it may look ahead to. (Locals, not the captured variables, in
    // the loops: the compiler keeps them in registers, where it would assume
    // the events' stores change the captured ones.)
    const auto runSecondPass = [&](orvane::Event2D* stop, orvane::Event2D* known) {
        RefractoryFilter::Run refractoryRun(whole.refractory);
        BackgroundActivityFilter::Run activityRun(whole.activity);
        const bool withRefractory = refractoryOn, withActivity = activityOn;
        orvane::Event2D* o = out;
        uint64_t passedRefractory = 0;
        for (orvane::Event2D* e = pending; e != stop; ++e) {
            if (known - e > kAhead) {
                if (withRefractory) refractoryRun.fetchAhead(e[kAhead].x, e[kAhead].y);
                if (withActivity) activityRun.fetchAhead(e[kAhead].x, e[kAhead].y);
            }
            const Passed p =
                passBoth(refractoryRun, activityRun, withRefractory, withActivity, e->x, e->y, e->timestamp);
            passedRefractory += p.refractory;
            *o = *e;
            o += p.activity;
        }
        out = o;
        afterRefractory += passedRefractory;
        pending = stop;
    };
    for (orvane::Event2D* block = first; block != last;) {
        orvane::Event2D* const blockEnd = last - block > kBlock ? block + kBlock : last;
        kept = keepFirstStages(block, blockEnd, kept, firstCounts);
        block = blockEnd;
        // The second pass stays kAhead events behind the first, so that it
        // can look that far ahead; the first pass writes only over events
        // both passes are done with.
        if (secondPass && kept - pending > kAhead) runSecondPass(kept - kAhead, kept);
    }
    if (secondPass) {
        runSecondPass(kept, kept);
    } else {
        out = kept;
        afterRefractory = firstCounts.afterHotPixels;
    }
    counted.afterRegion += firstCounts.afterRegion;
    counted.afterFlip += firstCounts.afterFlip;
    counted.afterHotPixels += firstCounts.afterHotPixels;
    counted.afterRefractory += afterRefractory;
    counted.afterActivity += uint64_t(out - first);
    return out;
}

orvane::Event2D* FilterChain::applyInBands(const orvane::Event2D* source, orvane::Event2D* first,
                                           orvane::Event2D* last)
{
    // The places of events in a run are kept in 32 bits.
    constexpr size_t kLongest = size_t(1) << 31;
    const bool withRefractory = current.refractoryOn && bandStates.front().refractory.sized();
    const bool withActivity = current.activityOn && bandStates.front().activity.sized();
    orvane::Event2D* out = first;
    for (orvane::Event2D* piece = first; piece != last;) {
        orvane::Event2D* const pieceEnd = size_t(last - piece) > kLongest ? piece + kLongest : last;
        orvane::Event2D* const end =
            applyPieceInBands(source + (piece - first), piece, pieceEnd, withRefractory, withActivity);
        out = out == piece ? end : std::copy(piece, end, out);
        piece = pieceEnd;
    }
    return out;
}

orvane::Event2D* FilterChain::applyPieceInBands(const orvane::Event2D* source, orvane::Event2D* first,
                                                orvane::Event2D* last, bool withRefractory, bool withActivity)
{
    // Three steps: the first stages over parts of the run, each event kept
    // picked for the bands that keep its row; each band over the events
    // picked for it, marking those of its own rows that pass; the events
    // passed moved down in their order. Threaded, each thread takes a part
    // and every threads-th band.
    const size_t count = size_t(last - first);
    bool threaded = threadCount > 1 && count >= threadedFrom;
    if (threaded && (!pool || pool->count() != threadCount)) {
        pool.reset();
        try {
            pool = std::make_unique<BandThreads>(threadCount);
        } catch (const std::system_error&) {
            threaded = false;  // no thread to be had: the bands in turn, here
        }
    }
    const int parts = threaded ? threadCount : 1;
    const int bandsUsed = int(bandStates.size());
    segments.assign(size_t(parts), Segment{first, first});
    segmentCounts.assign(size_t(parts), FirstCounts{});
    if (picks.size() < size_t(parts) * size_t(bandsUsed)) picks.resize(size_t(parts) * size_t(bandsUsed));
    passMarks.resize(count);
    uint8_t* const marks = passMarks.data();
    const auto firstStages = [&](int part) { firstStagesOfPart(source, first, count, part, parts); };
    const auto bandsOfThread = [&](int thread) {
        for (int b = thread; b < bandsUsed; b += parts)
            filterBand(b, parts, marks, withRefractory, withActivity);
    };
    if (threaded) {
        pool->run(firstStages);
        pool->run(bandsOfThread);
    } else {
        firstStages(0);
        bandsOfThread(0);
    }
    orvane::Event2D* out = first;
    for (const Segment& s : segments) {
        const uint8_t* m = marks + (s.first - first);
        for (orvane::Event2D* e = s.first; e != s.last; ++e, ++m) {
            *out = *e;
            out += *m;
        }
    }
    for (const FirstCounts& c : segmentCounts) {
        counted.afterRegion += c.afterRegion;
        counted.afterFlip += c.afterFlip;
        counted.afterHotPixels += c.afterHotPixels;
    }
    for (const Band& b : bandStates) counted.afterRefractory += b.passedRefractory;
    counted.afterActivity += uint64_t(out - first);
    return out;
}

void FilterChain::firstStagesOfPart(const orvane::Event2D* source, orvane::Event2D* first, size_t count,
                                    int part, int parts)
{
    constexpr size_t kBlock = 256;
    orvane::Event2D* const from = first + count * size_t(part) / size_t(parts);
    orvane::Event2D* const to = first + count * size_t(part + 1) / size_t(parts);
    const size_t bandsUsed = bandStates.size();
    Picks* const lists = picks.data() + size_t(part) * bandsUsed;
    for (size_t b = 0; b < bandsUsed; ++b) lists[b].count = 0;
    const uint32_t* const rowBand = rowBands.data();
    orvane::Event2D* kept = from;
    FirstCounts c;
    for (orvane::Event2D* block = from; block != to;) {
        orvane::Event2D* const blockEnd = size_t(to - block) > kBlock ? block + kBlock : to;
        // Copied here (when filtering into a copy), the block is in cache.
        if (source != first) std::copy(source + (block - first), source + (blockEnd - first), block);
        orvane::Event2D* const keptEnd = keepFirstStages(block, blockEnd, kept, c);
        // Room for the block in every band's picks: an event is picked at
        // most once for each band.
        for (size_t b = 0; b < bandsUsed; ++b) {
            Picks& p = lists[b];
            if (p.events.size() < p.count + kBlock)
                p.events.resize(std::max(p.events.size() * 2, p.count + kBlock));
        }
        if (bandsUsed == 2) {
            // Two bands (the usual case, one per thread): the event written
            // to both lists, each list's end moved on when the event is
            // its band's. The ends stay in registers; a list's count in
            // memory would make each event wait for the store of the last.
            Picks& top = lists[0];
            Picks& bottom = lists[1];
            Pick* toTop = top.events.data() + top.count;
            Pick* toBottom = bottom.events.data() + bottom.count;
            for (const orvane::Event2D* e = kept; e != keptEnd; ++e) {
                const Pick pick{uint32_t(e - first), e->x, e->y, e->timestamp};
                const uint32_t row = rowBand[pick.y];
                const bool bottomRow = (row & kBandOfRow) != 0;
                *toTop = pick;
                *toBottom = pick;
                toTop += !bottomRow | ((row & kAlsoAbove) != 0);
                toBottom += bottomRow | ((row & kAlsoBelow) != 0);
            }
            top.count = size_t(toTop - top.events.data());
            bottom.count = size_t(toBottom - bottom.events.data());
            kept = keptEnd;
            block = blockEnd;
            continue;
        }
        for (const orvane::Event2D* e = kept; e != keptEnd; ++e) {
            const Pick pick{uint32_t(e - first), e->x, e->y, e->timestamp};
            const uint32_t row = rowBand[pick.y];
            const uint32_t band = row & kBandOfRow;
            Picks& own = lists[band];
            own.events[own.count++] = pick;
            // The rows beside a border (rare: a branch).
            if (row & (kAlsoAbove | kAlsoBelow)) {
                if (row & kAlsoAbove) {
                    Picks& above = lists[band - 1];
                    above.events[above.count++] = pick;
                }
                if (row & kAlsoBelow) {
                    Picks& below = lists[band + 1];
                    below.events[below.count++] = pick;
                }
            }
        }
        kept = keptEnd;
        block = blockEnd;
    }
    segments[size_t(part)] = {from, kept};
    segmentCounts[size_t(part)] = c;
}

void FilterChain::filterBand(int b, int parts, uint8_t* passes, bool withRefractory, bool withActivity)
{
    // The events picked from each part in turn, in order, the cells of the
    // event kAhead picks ahead asked for early.
    constexpr size_t kAhead = 32;
    Band& band = bandStates[size_t(b)];
    RefractoryFilter::Run refractoryRun(band.refractory);
    BackgroundActivityFilter::Run activityRun(band.activity);
    const unsigned from = band.haloFrom;
    const unsigned ownFrom = band.rowFrom - band.haloFrom, ownRows = band.rowTo - band.rowFrom;
    uint64_t passedRefractory = 0;
    uint8_t elsewhere = 0;  // where the marks of the other bands' rows go
    for (int part = 0; part < parts; ++part) {
        const Picks& p = picks[size_t(part) * bandStates.size() + size_t(b)];
        const Pick* const events = p.events.data();
        const size_t n = p.count;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                const Pick& a = events[i + kAhead];
                if (withRefractory) refractoryRun.fetchAhead(a.x, a.y - from);
                if (withActivity) activityRun.fetchAhead(a.x, a.y - from);
            }
            const Pick& e = events[i];
            const unsigned x = e.x, y = e.y - from;
            const uint64_t t = e.t;
            const bool own = y - ownFrom < ownRows;
            uint8_t* const mark = own ? passes + e.at : &elsewhere;
            const Passed passed = passBoth(refractoryRun, activityRun, withRefractory, withActivity, x, y, t);
            passedRefractory += own & passed.refractory;
            *mark = uint8_t(passed.activity);
        }
    }
    band.passedRefractory = passedRefractory;
}

void FilterChain::apply(std::vector<orvane::Event2D>& events)
{
    orvane::Event2D* first = events.data();
    events.resize(size_t(apply(first, first + events.size()) - first));
}

void FilterChain::applyCopy(const orvane::Event2D* first, const orvane::Event2D* last,
                            std::vector<orvane::Event2D>& out)
{
    const Band& whole = bandStates.front();
    const bool secondPass = current.anyOn() && ((current.refractoryOn && whole.refractory.sized()) ||
                                                (current.activityOn && whole.activity.sized()));
    if (secondPass && bandStates.size() == 1 && onlyStatefulStages()) {
        // The events are copied as they are filtered: one pass over them.
        out.resize(size_t(last - first));
        out.resize(size_t(applyStatefulStages(first, last, out.data()) - out.data()));
        return;
    }
    if (secondPass && bandStates.size() > 1) {
        // Each part of the run is copied block by block by the thread that
        // filters it. (The buffer keeps about the size of the last run
        // passed: little of it is cleared first.)
        const size_t count = size_t(last - first);
        out.resize(count);
        counted.in += count;
        out.resize(size_t(applyInBands(first, out.data(), out.data() + count) - out.data()));
        return;
    }
    out.assign(first, last);
    apply(out);
}

bool FilterChain::onlyStatefulStages() const
{
    return !current.regionOn && !current.flipX && !current.flipY &&
           !(current.hotPixelsOn && hotPixels.anyHot());
}

namespace {

// The refractory and background-activity stages (either may be off) of one
// table over [first, last), the events passed written from `out` on (at or
// before the event read); events outside the sensor are dropped. Adds the
// events inside the sensor and those passed by the refractory stage.
template <bool withRefractory, bool withActivity>
orvane::Event2D* keepPassingBoth(RefractoryFilter& refractory, BackgroundActivityFilter& activity,
                                 unsigned width, unsigned height, const orvane::Event2D* first,
                                 const orvane::Event2D* last, orvane::Event2D* out, uint64_t& inside,
                                 uint64_t& passedRefractory)
{
    constexpr ptrdiff_t kAhead = 32;
    RefractoryFilter::Run refractoryRun(refractory);
    BackgroundActivityFilter::Run activityRun(activity);
    uint64_t in = 0, passed = 0;
    for (const orvane::Event2D* e = first; e != last; ++e) {
        if (last - e > kStreamAhead) prefetch(e + kStreamAhead);
        if (last - e > kAhead) {
            if (withRefractory) refractoryRun.fetchAhead(e[kAhead].x, e[kAhead].y);
            if (withActivity) activityRun.fetchAhead(e[kAhead].x, e[kAhead].y);
        }
        const unsigned x = e->x, y = e->y;
        if ((x >= width) | (y >= height)) continue;
        ++in;
        const Passed p =
            passBoth(refractoryRun, activityRun, withRefractory, withActivity, x, y, e->timestamp);
        passed += p.refractory;
        *out = *e;
        out += p.activity;
    }
    inside += in;
    passedRefractory += passed;
    return out;
}

}  // namespace

orvane::Event2D* FilterChain::applyStatefulStages(const orvane::Event2D* first, const orvane::Event2D* last,
                                                  orvane::Event2D* out)
{
    Band& whole = bandStates.front();
    const bool refractoryOn = current.refractoryOn && whole.refractory.sized();
    const unsigned w = unsigned(std::max(width_, 0)), h = unsigned(std::max(height_, 0));
    uint64_t inside = 0, passedRefractory = 0;
    orvane::Event2D* end = out;
    if (refractoryOn) {
        end = keepPassingBoth<true, false>(whole.refractory, whole.activity, w, h, first, last, out, inside,
                                           passedRefractory);
    } else {
        end = keepPassingBoth<false, true>(whole.refractory, whole.activity, w, h, first, last, out, inside,
                                           passedRefractory);
    }
    const uint64_t in = uint64_t(last - first);
    counted.in += in;
    counted.afterRegion += in;
    counted.afterFlip += inside;
    counted.afterHotPixels += inside;
    counted.afterRefractory += passedRefractory;
    counted.afterActivity += uint64_t(end - out);
    return end;
}

}  // namespace filters
