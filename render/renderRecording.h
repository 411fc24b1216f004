#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "filters/FilterSettings.h"
#include "orvane/driver.h"
#include "render/DisplayMode.h"
#include "render/FrameWriter.h"
#include "render/frameTiming.h"

namespace render {

// How the frames look: the filters their events go through, at the frame's
// size (recordingFrameSize), and the display mode they are drawn in. The filters keep each
// pixel's history from one frame to the next while the frames' windows tile
// the recording, and start afresh at each frame otherwise.
struct FrameLook {
    filters::FilterSettings filters;
    DisplaySettings display;
};

// What to render from a recording.
struct RenderSettings {
    uint64_t fromUs = 0;                                   // first time shown
    uint64_t toUs = std::numeric_limits<uint64_t>::max();  // last time shown
    uint32_t framesPerSecond = 30;                         // of the video
    Speed speed;                                           // recording time per video time
    uint64_t accumulationSetting = kAutoAccumulation;      // as the viewer offers it
};

// The frames a render makes: the range clipped to the recording, the
// recording time each frame advances and shows, and how many frames there
// are. Frame i shows the events of its accumulation window ending at
// fromUs + (i + 1) x spanUs, none after toUs.
struct RenderPlan {
    uint64_t fromUs = 0;
    uint64_t toUs = 0;
    uint64_t periodUs = 0;
    uint64_t spanUs = 0;
    uint64_t accumulationUs = 0;
    uint64_t frameCount = 0;  // 0: the range holds no recording time
};

// The plan for a recording whose events lie in [startUs, endUs].
RenderPlan planRender(const RenderSettings& settings, uint64_t startUs, uint64_t endUs);

enum class RenderOutcome { Finished, Cancelled, Failed };

// Called after each frame with the frames done and the total; returning
// false cancels the render.
using RenderProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Renders the plan from a loaded reader (whose position it moves) into the
// writer, in frames of the recording's own size (recordingFrameSize, the
// size the writer was opened for): finished under the chosen name, or
// cancelled or failed with the writer's output discarded and `error` saying
// why (for a failure).
RenderOutcome renderRecording(orvane::DvsFileReader& reader, const RenderPlan& plan,
                              uint64_t recordingStartUs, FrameWriter& writer, const RenderProgress& progress,
                              std::string& error, const FrameLook& look = {});

}  // namespace render
