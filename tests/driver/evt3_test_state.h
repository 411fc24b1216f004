// Comparing EVT 3.0 decoder states in the driver tests, with both states
// shown when they differ.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "evt3_decoder.h"

namespace orvane_test {

// The time state (time, wraps, time high and low, whether a TIME_HIGH was
// seen) is what the time-only passes keep; all of it adds the row state
// (y, vector base, polarity).
enum class Evt3StateParts { Time, All };

inline std::string show(const orvane::detail::Evt3State& s)
{
    return "{time " + std::to_string(s.time) + " wrap " + std::to_string(s.wrapBase) + " high " +
           std::to_string(s.timeHigh) + " low " + std::to_string(s.timeLow) + " y " + std::to_string(s.y) +
           " base " + std::to_string(s.baseX) + " pol " + std::to_string(s.polarity) +
           (s.hasTimeHigh ? "}" : " before any TIME_HIGH}");
}

inline ::testing::AssertionResult sameEvt3State(const orvane::detail::Evt3State& got,
                                                const orvane::detail::Evt3State& want,
                                                Evt3StateParts parts = Evt3StateParts::All)
{
    const bool sameTime = got.time == want.time && got.wrapBase == want.wrapBase &&
                          got.timeHigh == want.timeHigh && got.timeLow == want.timeLow &&
                          got.hasTimeHigh == want.hasTimeHigh;
    const bool sameRow = got.y == want.y && got.baseX == want.baseX && got.polarity == want.polarity;
    if (sameTime && (sameRow || parts == Evt3StateParts::Time)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(got) << " instead of " << show(want);
}

}  // namespace orvane_test
