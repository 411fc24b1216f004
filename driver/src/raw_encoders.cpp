#include "raw_encoders.h"

#include <cstring>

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
                put16(out, uint16_t(0x0000 | e->y));
                y = e->y;
                hasY = true;
            }
            const uint8_t pol = e->polarity ? 1 : 0;
            // Gather the following events that fit one vector word.
            bool needBase = !(hasBase && vectorPolarity == pol && e->x >= baseX && e->x < baseX + 12);
            uint16_t base = needBase ? e->x : baseX;
            uint16_t mask = uint16_t(1u << (e->x - base));
            uint16_t lastX = e->x;
            const Event2D* g = e + 1;
            if (t == e->timestamp) {
                while (g != last && g->timestamp == e->timestamp && g->y == e->y &&
                       (g->polarity ? 1 : 0) == pol && g->x > lastX && g->x < base + 12) {
                    mask |= uint16_t(1u << (g->x - base));
                    lastX = g->x;
                    ++g;
                }
            }
            const size_t count = size_t(g - e);
            if (count == 1) {
                put16(out, uint16_t(0x2000 | (pol << 11) | e->x));
            } else {
                if (needBase) put16(out, uint16_t(0x3000 | (pol << 11) | base));
                put16(out, uint16_t(0x4000 | mask));
                baseX = uint16_t(base + 12);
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
        const bool ok = timeHigh.moveTo(t >> 12, [&](uint64_t v) { put16(out, uint16_t(0x8000 | v)); });
        if (!ok) {
            if (!timeHigh.started()) {
                // Nothing can be expressed yet: start the time base at zero.
                timeHigh.moveTo(0, [&](uint64_t v) { put16(out, uint16_t(0x8000 | v)); });
            }
            return currentTime();
        }
        if ((t & 0xFFF) != timeLow) {
            timeLow = uint16_t(t & 0xFFF);
            put16(out, uint16_t(0x6000 | timeLow));
        }
        return t;
    }
    uint64_t currentTime() const { return (timeHigh.current() << 12) | timeLow; }

    TimeHighWriter timeHigh{12};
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
        auto put = [&](uint64_t v) { putWord(out, uint32_t(0x80000000u | v), 0, wide, legacy); };
        if (timeHigh.moveTo(t >> 6, put)) return t;
        if (!timeHigh.started()) timeHigh.moveTo(0, put);
        // Keep the low bits where possible; the event still cannot go behind the time high.
        return (timeHigh.current() << 6) | (t & 63);
    }
    static void putWord(std::string& out, uint32_t head, uint32_t mask, bool wide, bool legacy) {
        if (!wide) {
            put32(out, head);
        } else if (legacy) {
            put32(out, head);
            put32(out, mask);
        } else {
            put32(out, mask);
            put32(out, head);
        }
    }
    TimeHighWriter timeHigh{28};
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
            const uint32_t type = e->polarity ? 1u : 0u;
            put32(out, (type << 28) | uint32_t((t & 63) << 22) | (uint32_t(e->x) << 11) | e->y);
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
            const uint8_t pol = e->polarity ? 1 : 0;
            const uint16_t base = uint16_t(e->x & ~31u);
            uint32_t mask = 1u << (e->x - base);
            uint16_t lastX = e->x;
            const Event2D* g = e + 1;
            if (t == e->timestamp) {
                while (g != last && g->timestamp == e->timestamp && g->y == e->y &&
                       (g->polarity ? 1 : 0) == pol && g->x > lastX && g->x < base + 32) {
                    mask |= 1u << (g->x - base);
                    lastX = g->x;
                    ++g;
                }
            }
            const uint32_t head = (uint32_t(pol) << 28) | uint32_t((t & 63) << 22) | (uint32_t(base) << 11) | e->y;
            putWord(out, head, mask, true, legacy);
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
