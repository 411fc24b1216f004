#include "raw_encoders.h"

#include <algorithm>
#include <cstring>

#include "evt21_words.h"
#include "evt2_words.h"
#include "evt3_words.h"

namespace orvane::detail {
namespace {

constexpr uint16_t kMaxCoordinate = 2047;

// Appends little-endian words to a string through a pointer; the string
// grows a few KB ahead of the words and is cut to them when the writer goes.
class WordWriter {
public:
    explicit WordWriter(std::string& out_) : out(out_), used(out_.size()) {}
    ~WordWriter() { out.resize(used); }
    WordWriter(const WordWriter&) = delete;
    WordWriter& operator=(const WordWriter&) = delete;

    void put16(uint16_t w)
    {
        char* p = room(2);
        p[0] = char(w & 0xFF);
        p[1] = char(w >> 8);
        used += 2;
    }
    void put32(uint32_t w)
    {
        char* p = room(4);
        for (int i = 0; i < 4; ++i) p[i] = char((w >> (8 * i)) & 0xFF);
        used += 4;
    }

private:
    char* room(size_t n)
    {
        // A few KB at a time: the string's own capacity grows geometrically.
        if (out.size() - used < n) out.resize(used + std::max<size_t>(n, 4096));
        return &out[used];
    }
    std::string& out;
    size_t used;  // bytes of `out` that hold words
};

inline bool encodable(const Event2D& e)
{
    return e.x <= kMaxCoordinate && e.y <= kMaxCoordinate;
}

// The events from e on that one vector word of `width` pixels from base can
// carry: the same time, row and polarity as e, x rising and below
// base + width (e->x must be in that range). Sets the mask of their pixels
// and returns the first event left out. With exactTime false (e does not
// get its own time) e goes alone.
template <unsigned width>
const Event2D* gatherRow(const Event2D* e, const Event2D* last, uint16_t base, bool exactTime, uint32_t& mask)
{
    mask = 1u << (e->x - base);
    const Event2D* g = e + 1;
    if (!exactTime) return g;
    const bool pol = e->polarity != 0;
    uint16_t lastX = e->x;
    while (g != last && g->timestamp == e->timestamp && g->y == e->y && (g->polarity != 0) == pol &&
           g->x > lastX && g->x < base + width) {
        mask |= 1u << (g->x - base);
        lastX = g->x;
        ++g;
    }
    return g;
}

// EVT 3.0: 16-bit words; single events as ADDR_X, rows of nearby events of
// the same time, row and polarity as VECT_12.
//
// The words of a block of events go to a small buffer with room for all of
// them, appended to the output block by block, and the decoder's mirror
// lives in locals meanwhile. A word that may or may not be needed (TIME_LOW,
// ADDR_Y, VECT_BASE_X) is stored always and kept by moving the write
// position only when it changes the decoder's state, so that the common
// event costs no unpredictable branch but the one that asks whether the next
// event joins it in a vector. A new time high (every 4 ms) takes the general
// path.
class Evt3Encoder final : public RawEncoder {
public:
    void encode(const Event2D* first, const Event2D* last, std::string& bytes) override
    {
        // Decoder state in locals; written back at the end.
        bool started = timeHigh.started();  // a time high has been written
        uint64_t now = currentTime();       // the decoder's time (when started)
        uint32_t row = hasY ? y : kNone;    // kNone: no ADDR_Y yet
        uint32_t vecBase = hasBase ? baseX : kNone;
        uint32_t vecPol = vectorPolarity;
        uint64_t skipped = 0;  // events that cannot be written
        uint64_t altered = 0;  // events written with another time
        char* const block = scratch.get();

        for (const Event2D* e = first; e != last;) {
            const Event2D* blockEnd = last - e > kBlock ? e + kBlock : last;
            char* p = block;
            while (e != blockEnd) {
                const uint32_t x = e->x;
                const uint32_t ey = e->y;
                if ((x | ey) > kMaxCoordinate) {
                    ++skipped;
                    ++e;
                    continue;
                }
                const uint64_t ts = e->timestamp;
                const uint32_t pol = e->polarity ? 1 : 0;
                if (((ts ^ now) >> evt3::kTimeLowBits) != 0 || !started) {
                    // A new time high: the general path, straight into the output.
                    bytes.append(block, size_t(p - block));
                    p = block;
                    timeLow = uint16_t(now & evt3::kPayloadMask);
                    const uint64_t t = setTime(ts, bytes);
                    started = true;
                    now = currentTime();
                    if (t != ts) {
                        // Written alone, with the time it can get.
                        ++altered;
                        put(p, evt3::addrY(uint16_t(ey)));
                        p += ey != row ? 2 : 0;
                        row = ey;
                        put(p, evt3::addrX(uint16_t(x), pol));
                        p += 2;
                        ++e;
                        continue;
                    }
                } else {
                    put(p, evt3::timeLow(uint32_t(ts)));
                    p += ts != now ? 2 : 0;
                    now = ts;
                }
                put(p, evt3::addrY(uint16_t(ey)));
                p += ey != row ? 2 : 0;
                row = ey;

                // Polarities are random: one test, no branch per condition.
                const bool inVector = (vecPol == pol) & (x >= vecBase) & (x < vecBase + evt3::kVect12Width);
                const uint32_t base = inVector ? vecBase : x;
                const Event2D* g = e + 1;
                if (g == last || !joins(*g, ts, ey, pol, x, base)) {
                    put(p, evt3::addrX(uint16_t(x), pol));
                    p += 2;
                    e = g;
                    continue;
                }
                // A vector word: gather the rest of the row that fits it.
                uint32_t mask = (1u << (x - base)) | (1u << (g->x - base));
                uint32_t lastX = g->x;
                for (++g; g != last && joins(*g, ts, ey, pol, lastX, base); ++g) {
                    mask |= 1u << (g->x - base);
                    lastX = g->x;
                }
                put(p, evt3::vectBaseX(uint16_t(base), pol));
                p += inVector ? 0 : 2;
                put(p, evt3::vect12(mask));
                p += 2;
                vecBase = base + evt3::kVect12Width;
                vecPol = pol;
                // A vector may reach past the block; its words were counted
                // for its first event.
                e = g;
                if (e > blockEnd) blockEnd = e;
            }
            bytes.append(block, size_t(p - block));
        }

        timeLow = uint16_t(now & evt3::kPayloadMask);
        hasY = row != kNone;
        y = uint16_t(hasY ? row : 0);
        hasBase = vecBase != kNone;
        baseX = uint16_t(hasBase ? vecBase : 0);
        vectorPolarity = uint8_t(vecPol);
        eventsWritten += uint64_t(last - first) - skipped;
        eventsAltered += skipped + altered;
    }

private:
    static constexpr uint32_t kNone = 0x10000;  // above every coordinate and base
    static constexpr ptrdiff_t kBlock = 4096;
    // TIME_LOW, ADDR_Y, VECT_BASE_X and VECT_12 (or ADDR_X); the words of a
    // new time high go straight to the output.
    static constexpr size_t kMaxBytesPerEvent = 8;
    // The words of one block, made here and appended to the output at once.
    const std::unique_ptr<char[]> scratch{new char[kBlock * kMaxBytesPerEvent]};

    static void put(char* p, uint16_t w)
    {
        p[0] = char(w & 0xFF);
        p[1] = char(w >> 8);
    }
    // The event g can join a vector word of (t, y, pol) from base, after the pixel at lastX.
    static bool joins(const Event2D& g, uint64_t t, uint32_t y, uint32_t pol, uint32_t lastX, uint32_t base)
    {
        // One test over all conditions, no branch per condition.
        return (g.timestamp == t) & (g.y == y) & ((g.polarity != 0) == (pol != 0)) & (g.x > lastX) &
               (g.x < base + evt3::kVect12Width);
    }
    // Makes the decoder's time equal to t if it can; returns the time events now get.
    uint64_t setTime(uint64_t t, std::string& bytes)
    {
        if (timeHigh.started() && t == currentTime()) return t;
        auto putWord = [&](uint16_t w) {
            bytes.push_back(char(w & 0xFF));
            bytes.push_back(char(w >> 8));
        };
        auto putHigh = [&](uint64_t v) { putWord(evt3::timeHigh(uint32_t(v))); };
        const bool ok = timeHigh.moveTo(t >> evt3::kTimeLowBits, putHigh);
        if (!ok) {
            // Nothing can be expressed yet: start the time base at zero.
            if (!timeHigh.started()) timeHigh.moveTo(0, putHigh);
            return currentTime();
        }
        if ((t & evt3::kPayloadMask) != timeLow) {
            timeLow = uint16_t(t & evt3::kPayloadMask);
            putWord(evt3::timeLow(timeLow));
        }
        return t;
    }
    uint64_t currentTime() const { return (timeHigh.current() << evt3::kTimeLowBits) | timeLow; }

    TimeHighWriter timeHigh{evt3::kTimeHighBits};
    uint16_t timeLow = 0;        // last TIME_LOW as the decoder holds it
    bool hasY = false;           // an ADDR_Y has been written
    uint16_t y = 0;              // current row
    bool hasBase = false;        // a VECT_BASE_X has been written
    uint16_t baseX = 0;          // base x the next vector word would use
    uint8_t vectorPolarity = 0;  // polarity of the vectors
};

// EVT 2.0 and EVT 2.1 share the 34-bit time: a 28-bit TIME_HIGH and 6 low bits per word.
class Evt2xEncoder : public RawEncoder {
protected:
    // Sets the time high for t; returns the time events get.
    uint64_t setTime(uint64_t t, WordWriter& out, bool wide, bool legacy)
    {
        auto put = [&](uint64_t v) { putWord(out, evt2::timeHigh(v), 0, wide, legacy); };
        if (timeHigh.moveTo(t >> evt2::kTimeLowBits, put)) return t;
        if (!timeHigh.started()) timeHigh.moveTo(0, put);
        // Keep the low bits where possible; the event still cannot go behind the time high.
        return (timeHigh.current() << evt2::kTimeLowBits) | (t & evt2::kTimeLowMask);
    }
    static void putWord(WordWriter& out, uint32_t head, uint32_t mask, bool wide, bool legacy)
    {
        if (!wide) {
            out.put32(head);
        } else {
            const uint64_t w = evt21::word(head, mask, legacy);
            out.put32(uint32_t(w));
            out.put32(uint32_t(w >> 32));
        }
    }
    TimeHighWriter timeHigh{evt2::kTimeHighBits};
};

class Evt2Encoder final : public Evt2xEncoder {
public:
    void encode(const Event2D* first, const Event2D* last, std::string& bytes) override
    {
        WordWriter out(bytes);
        for (const Event2D* e = first; e != last; ++e) {
            if (!encodable(*e)) {
                ++eventsAltered;
                continue;
            }
            const uint64_t t = setTime(e->timestamp, out, false, false);
            if (t != e->timestamp) ++eventsAltered;
            out.put32(evt2::event(e->polarity ? 1 : 0, t, e->x, e->y));
            ++eventsWritten;
        }
    }
};

class Evt21Encoder final : public Evt2xEncoder {
public:
    explicit Evt21Encoder(bool legacy_) : legacy(legacy_) {}
    void encode(const Event2D* first, const Event2D* last, std::string& bytes) override
    {
        WordWriter out(bytes);
        for (const Event2D* e = first; e != last;) {
            if (!encodable(*e)) {
                ++eventsAltered;
                ++e;
                continue;
            }
            const uint64_t t = setTime(e->timestamp, out, true, legacy);
            if (t != e->timestamp) ++eventsAltered;
            const uint16_t base = uint16_t(e->x & ~(evt21::kVectorWidth - 1));
            uint32_t mask = 0;
            const Event2D* g = gatherRow<evt21::kVectorWidth>(e, last, base, t == e->timestamp, mask);
            putWord(out, evt21::vectorHead(e->polarity ? 1 : 0, t, base, e->y), mask, true, legacy);
            eventsWritten += uint64_t(g - e);
            e = g;
        }
    }

private:
    const bool legacy;
};

}  // namespace

std::unique_ptr<RawEncoder> makeEncoder(RawEncoding encoding)
{
    switch (encoding) {
        case RawEncoding::Evt3:
            return std::make_unique<Evt3Encoder>();
        case RawEncoding::Evt2:
            return std::make_unique<Evt2Encoder>();
        case RawEncoding::Evt21:
            return std::make_unique<Evt21Encoder>(false);
        case RawEncoding::Evt21Legacy:
            return std::make_unique<Evt21Encoder>(true);
    }
    return std::make_unique<Evt3Encoder>();
}

}  // namespace orvane::detail
