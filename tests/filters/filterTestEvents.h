// Small runs of events for the filters' tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvane/driver.h"

namespace filters_test {

// One event as (x, y, t), polarity 1.
struct At {
    uint16_t x;
    uint16_t y;
    uint64_t t;
};

inline std::vector<orvane::Event2D> events(const std::vector<At>& at)
{
    std::vector<orvane::Event2D> out;
    for (const At& a : at) out.emplace_back(a.x, a.y, uint8_t(1), a.t);
    return out;
}

// "x,y,t" of each event, for readable failures.
inline std::string describe(const orvane::Event2D* first, const orvane::Event2D* last)
{
    std::string s;
    for (const orvane::Event2D* e = first; e != last; ++e) {
        if (!s.empty()) s += " ";
        s += std::to_string(e->x) + "," + std::to_string(e->y) + "," + std::to_string(e->timestamp);
    }
    return s;
}

inline std::string describe(const std::vector<orvane::Event2D>& e)
{
    return describe(e.data(), e.data() + e.size());
}

inline std::string describe(const std::vector<At>& at)
{
    return describe(events(at));
}

}  // namespace filters_test
