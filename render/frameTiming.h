#pragma once

#include <array>
#include <cstdint>
#include <string>

// Time arithmetic of frames shown or rendered from a recording.
//
// A frame comes every `periodUs` of wall (or video) time. At speed s each
// frame advances the recording by its span, s x periodUs, and shows the events
// of its accumulation window: the last A microseconds up to the frame's end.
// With A equal to the span consecutive frames tile the recording; a shorter A
// skips the start of each span, a longer one makes frames overlap.
namespace render {

// The viewer's frame period, and a video's at 30 frames per second.
constexpr uint64_t kFramePeriodUs = 33333;

// A playback speed as an exact ratio (1/1000x is 1 over 1000).
struct Speed {
    uint32_t numerator = 1;
    uint32_t denominator = 1;

    bool operator==(const Speed& other) const
    {
        return uint64_t{numerator} * other.denominator == uint64_t{other.numerator} * denominator;
    }
    bool operator!=(const Speed& other) const { return !(*this == other); }
    // Faster than real time.
    bool isFast() const { return numerator > denominator; }
};

// The speeds offered to the user, slowest first; kNormalSpeed is 1x.
constexpr std::array<Speed, 10> kSpeeds = {
    {{1, 1000}, {1, 100}, {1, 10}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}, {10, 1}, {100, 1}}};
constexpr int kNormalSpeed = 5;

// "1/1000x", "1/2x", "1x", "100x".
std::string speedLabel(Speed speed);

// Parses "0.25", "1/4", "4", with or without a trailing "x"; false when the
// text is no positive ratio.
bool parseSpeed(const std::string& text, Speed& speed);

// The recording time one frame advances: period x speed, at least 1 us.
uint64_t frameSpanUs(uint64_t periodUs, Speed speed);

// Accumulation settings offered to the user; kAutoAccumulation is "auto".
constexpr uint64_t kAutoAccumulation = 0;
constexpr std::array<uint64_t, 7> kAccumulations = {kAutoAccumulation, 100, 1000, 5000, 10000, 33333, 100000};

// "auto", "100 us", "1 ms", "33 ms".
std::string accumulationLabel(uint64_t setting);

// The accumulation window of a frame, in microseconds. "auto" is the frame's
// own span up to 1x (frames tile the recording) and one period above it, so a
// fast-forward frame looks like a 1x frame instead of a smear.
uint64_t accumulationUs(uint64_t setting, uint64_t periodUs, Speed speed);

}  // namespace render
