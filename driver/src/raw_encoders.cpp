#include "raw_encoders.h"

#include <cstring>

#include "evt21_words.h"
#include "evt2_words.h"
#include "evt3_words.h"

namespace orvane::detail {
namespace {

constexpr uint16_t kMaxCoordinate = 2047;

inline void put16(std::string& out, uint16_t w) {
    const char b[2] = {char(w & 0xFF), char(w >> 8)};
    out.append(b, 2);
}

inline void put32(std::string& out, uint32_t w) {
    const char b[4] = {char(w & 0xFF), char((w >> 8) & 0xFF), char((w >> 16) & 0xFF), char(w >> 24)};
    out.append(b, 4);
}

inline bool encodable(const Event2D& e) { return e.x <= kMaxCoordinate && e.y <= kMaxCoordinate; }

// The events from e on that one vector word of `width` pixels from base can
// carry: the same time, row and polarity as e, x rising and below
// base + width (e->x must be in that range). Sets the mask of their pixels
// and returns the first event left out. With exactTime false (e does not
// get its own time) e goes alone.
template <unsigned width>
const Event2D* gatherRow(const Event2D* e, const Event2D* last, uint16_t base, bool exactTime, uint32_t& mask) {
    mask = 1u << (e->x - base);
    const Event2D* g = e + 1;
    if (!exactTime) return g;
    const bool pol = e->polarity != 0;
    uint16_t lastX = e->x;
    while (g != last && g->timestamp == e->timestamp && g->y == e->y && (g->polarity != 0) == pol && g->x > lastX &&
           g->x < base + width) {
        mask |= 1u << (g->x - base);
        lastX = g->x;
        ++g;
    }
    return g;
}

// EVT 3.0: 16-bit words; single events as ADDR_X, rows of nearby events of
// the same time, row and polarity as VECT_12.
class Evt3Encoder final : public RawEncoder {
public:
    void encode(const Event2D* first, const Event2D* last, std::string& out) override {
        for (const Event2D* e = first; e != last;) {
            if (!encodable(*e)) {
                ++eventsAltered;
                ++e;
                continue;
            }
            const uint64_t t = setTime(e->timestamp, out);
            if (t != e->timestamp) ++eventsAltered;
            if (!hasY || y != e->y) {
                put16(out, evt3::addrY(e->y));
                y = e->y;
                hasY = true;
            }
            const uint8_t pol = e->polarity ? 1 : 0;
            // Gather the following events that fit one vector word.
            const bool needBase =
                !(hasBase && vectorPolarity == pol && e->x >= baseX && e->x < baseX + evt3::kVect12Width);
            const uint16_t base = needBase ? e->x : baseX;
            uint32_t mask = 0;
            const Event2D* g = gatherRow<evt3::kVect12Width>(e, last, base, t == e->timestamp, mask);
            const size_t count = size_t(g - e);
            if (count == 1) {
                put16(out, evt3::addrX(e->x, pol));
            } else {
                if (needBase) put16(out, evt3::vectBaseX(base, pol));
                put16(out, evt3::vect12(mask));
                baseX = uint16_t(base + evt3::kVect12Width);
                vectorPolarity = pol;
                hasBase = true;
            }
            eventsWritten += count;
            e = g;
        }
    }

private:
    // Makes the decoder's time equal to t if it can; returns the time events now get.
    uint64_t setTime(uint64_t t, std::string& out) {
        if (timeHigh.started() && t == currentTime()) return t;
        auto put = [&](uint64_t v) { put16(out, evt3::timeHigh(uint32_t(v))); };
        const bool ok = timeHigh.moveTo(t >> evt3::kTimeLowBits, put);
        if (!ok) {
            // Nothing can be expressed yet: start the time base at zero.
            if (!timeHigh.started()) timeHigh.moveTo(0, put);
            return currentTime();
        }
        if ((t & evt3::kPayloadMask) != timeLow) {
            timeLow = uint16_t(t & evt3::kPayloadMask);
            put16(out, evt3::timeLow(timeLow));
        }
        return t;
    }
    uint64_t currentTime() const { return (timeHigh.current() << evt3::kTimeLowBits) | timeLow; }

    TimeHighWriter timeHigh{evt3::kTimeHighBits};
    uint16_t timeLow = 0;         // last TIME_LOW as the decoder holds it
    bool hasY = false;            // an ADDR_Y has been written
    uint16_t y = 0;               // current row
    bool hasBase = false;         // a VECT_BASE_X has been written
    uint16_t baseX = 0;           // base x the next vector word would use
    uint8_t vectorPolarity = 0;   // polarity of the vectors
};

// EVT 2.0 and EVT 2.1 share the 34-bit time: a 28-bit TIME_HIGH and 6 low bits per word.
class Evt2xEncoder : public RawEncoder {
protected:
    // Sets the time high for t; returns the time events get.
    uint64_t setTime(uint64_t t, std::string& out, bool wide, bool legacy) {
        auto put = [&](uint64_t v) { putWord(out, evt2::timeHigh(v), 0, wide, legacy); };
        if (timeHigh.moveTo(t >> evt2::kTimeLowBits, put)) return t;
        if (!timeHigh.started()) timeHigh.moveTo(0, put);
        // Keep the low bits where possible; the event still cannot go behind the time high.
        return (timeHigh.current() << evt2::kTimeLowBits) | (t & evt2::kTimeLowMask);
    }
    static void putWord(std::string& out, uint32_t head, uint32_t mask, bool wide, bool legacy) {
        if (!wide) {
            put32(out, head);
        } else {
            const uint64_t w = evt21::word(head, mask, legacy);
            put32(out, uint32_t(w));
            put32(out, uint32_t(w >> 32));
        }
    }
    TimeHighWriter timeHigh{evt2::kTimeHighBits};
};

class Evt2Encoder final : public Evt2xEncoder {
public:
    void encode(const Event2D* first, const Event2D* last, std::string& out) override {
        for (const Event2D* e = first; e != last; ++e) {
            if (!encodable(*e)) {
                ++eventsAltered;
                continue;
            }
            const uint64_t t = setTime(e->timestamp, out, false, false);
            if (t != e->timestamp) ++eventsAltered;
            put32(out, evt2::event(e->polarity ? 1 : 0, t, e->x, e->y));
            ++eventsWritten;
        }
    }
};

class Evt21Encoder final : public Evt2xEncoder {
public:
    explicit Evt21Encoder(bool legacy_) : legacy(legacy_) {}
    void encode(const Event2D* first, const Event2D* last, std::string& out) override {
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

std::unique_ptr<RawEncoder> makeEncoder(RawEncoding encoding) {
    switch (encoding) {
    case RawEncoding::Evt3: return std::make_unique<Evt3Encoder>();
    case RawEncoding::Evt2: return std::make_unique<Evt2Encoder>();
    case RawEncoding::Evt21: return std::make_unique<Evt21Encoder>(false);
    case RawEncoding::Evt21Legacy: return std::make_unique<Evt21Encoder>(true);
    }
    return std::make_unique<Evt3Encoder>();
}

}  // namespace orvane::detail
