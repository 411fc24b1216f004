/*
 * Counts the events of the tail of an EVT 3.0 stream and records its index entries, with times
 * kept relative to the wraps before the tail's start, then joins these figures to the state at the
 * end of the head. feed() is called chunk after chunk. The first call fixes the start and its
 * TIME_HIGH. Words up to the first TIME_LOW go through prologue(), whose event times still lack
 * the head's time low, and the rest go through countEvt3Events. Each chunk also gets a
 * RowStateSearch, and each index entry snapshots the running figures and how many searches came
 * before it. join() runs after the last feed: it adds the head's wraps and time low to every
 * snapshot, and finishes the searches in order to chain the row state.
 */
#include "evt3_tail_scan.h"

#include <algorithm>

#include "decode_common.h"
#include "evt3_count_scan.h"
#include "evt3_words.h"

namespace orvane::detail {
namespace {

// One full cycle of the 24-bit time base: 1 << 24 = 16777216, added to wrapBase on each wrap.
constexpr uint64_t kWrap = uint64_t(1) << (evt3::kTimeHighBits + evt3::kTimeLowBits);

uint64_t timeOf(uint64_t wrapBase, uint32_t timeHigh, uint32_t timeLow)
{
    // Combines the parts with OR, so wrapBase must be a multiple of kWrap and timeLow must be
    // below 4096.
    return wrapBase | (uint64_t(timeHigh) << evt3::kTimeLowBits) | timeLow;
}

}  // namespace

const uint8_t* Evt3TailScan::prologue(const uint8_t* p, const uint8_t* end)
{
    for (; p != end; p += 2) {
        const uint32_t w = load16(p);
        switch (evt3::type(w)) {
            case evt3::TimeHigh:
                if (isWrap<evt3::kTimeHighBits>(s.timeHigh, evt3::payload(w))) s.wrapBase += kWrap;
                s.timeHigh = uint16_t(evt3::payload(w));
                // The time low from before the start is not known here, so prologue times use 0
                // for it and join() adds head.timeLow.
                s.time = timeOf(s.wrapBase, s.timeHigh, 0);
                break;
            case evt3::TimeLow:
                // The first TIME_LOW is returned unconsumed, so countEvt3Events decodes it with
                // the words after it.
                inPrologue = false;
                return p;
            default:
                break;
        }
        if (const unsigned n = evt3::eventCount(w); n != 0) {
            // The first counted word sets prologueHigh outright rather than taking a maximum with
            // the initial 0.
            prologueHigh = prologueEvents > 0 ? std::max(prologueHigh, s.time) : s.time;
            prologueEvents += n;
        }
    }
    return end;
}

void Evt3TailScan::feed(uint64_t at, const uint8_t* p, const uint8_t* end, uint64_t indexStride)
{
    // Drops an odd trailing byte, since every word is 2 bytes.
    end = p + (size_t(end - p) & ~size_t(1));
    if (!started) {
        if (p == end) return;
        started = true;
        start = at;
        // Precondition: the first call's p points at a TIME_HIGH word, whose payload is read here
        // without a type check.
        startTimeHigh = uint16_t(evt3::payload(load16(p)));
        // Relative to the wraps before the start; the time low is not known yet.
        s.timeHigh = startTimeHigh;
        s.hasTimeHigh = true;
        s.time = timeOf(0, s.timeHigh, 0);
    } else if (at % indexStride == 0) {
        entries.push_back(
            {at, prologueEvents, prologueHigh, events, maxTime, s, inPrologue, searches.size()});
    }
    // The prologue can take up the whole chunk, returning end, in which case nothing is counted
    // past it.
    const uint8_t* q = inPrologue ? prologue(p, end) : p;
    if (q != end) {
        Evt3Count counted{events, maxTime};
        countEvt3Events(q, end, s, counted);
        events = counted.count;
        maxTime = counted.maxTime;
    }
    RowStateSearch search;
    // The search sees the whole chunk, prologue included, because the row state it tracks does not
    // depend on the time.
    search.feed(p, end);
    searches.push_back(search);
}

Evt3TailScan::Joined Evt3TailScan::join(const Evt3State& head, uint64_t headEvents, uint64_t headMaxTime,
                                        uint64_t indexStride) const
{
    Joined j;
    j.events = headEvents;
    j.maxTime = headMaxTime;
    j.state = head;
    if (!started) return j;
    const uint64_t wraps =
        head.wrapBase + (isWrap<evt3::kTimeHighBits>(head.timeHigh, startTimeHigh) ? kWrap : 0);
    auto runningMax = [&](uint64_t prologueN, uint64_t prologueT, uint64_t n, uint64_t t) {
        uint64_t m = headMaxTime;
        // Completes prologue times with the head's time low: with wraps 0, prologueT 0x5000 and
        // timeLow 0x123, the result is 0x5123.
        if (prologueN > 0) m = std::max(m, wraps + prologueT + head.timeLow);
        if (n > 0) m = std::max(m, wraps + t);
        return m;
    };
    Evt3State rows = head;  // the row state, chunk after chunk
    auto absolute = [&](const Evt3State& relative, bool prologueTime) {
        Evt3State a = relative;
        a.wrapBase = relative.wrapBase + wraps;
        a.timeLow = prologueTime ? head.timeLow : relative.timeLow;
        a.time = timeOf(a.wrapBase, a.timeHigh, a.timeLow);
        a.hasTimeHigh = true;
        // Row fields come from rows, which at this point holds the state after every search before
        // the entry has been finished.
        a.y = rows.y;
        a.baseX = rows.baseX;
        a.polarity = rows.polarity;
        return a;
    };
    j.entries.reserve(entries.size() + 1);
    if (start % indexStride == 0) j.entries.push_back({start, headMaxTime + 1, head});
    size_t chained = 0;
    for (const Entry& e : entries) {
        // Each search is finished in chunk order from the current row state and updates rows, so
        // entries get the row state of a single pass.
        for (; chained < e.searches; ++chained) searches[chained].finish(Evt3State(rows), rows);
        j.entries.push_back({e.offset, runningMax(e.prologueEvents, e.prologueHigh, e.events, e.maxTime) + 1,
                             absolute(e.state, e.inPrologue)});
    }
    for (; chained < searches.size(); ++chained) searches[chained].finish(Evt3State(rows), rows);
    j.events = headEvents + prologueEvents + events;
    j.maxTime = runningMax(prologueEvents, prologueHigh, events, maxTime);
    j.state = absolute(s, inPrologue);
    return j;
}

}  // namespace orvane::detail
