/*
 * Plans and runs a render. planRender turns the settings into a period, span, window and frame
 * count. renderRecording seeks to the plan's start, then for each frame reads its window, cuts it
 * at toUs, filters a copy when a filter is on, draws it and hands it to the writer. A failure or
 * cancel discards the writer's output; only a complete run calls finish.
 */
#include "render/renderRecording.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "filters/FilterChain.h"
#include "render/ModeDrawing.h"
#include "render/drawFrame.h"
#include "render/readFrame.h"
#include "render/recordingFrameSize.h"

namespace render {

RenderPlan planRender(const RenderSettings& settings, uint64_t startUs, uint64_t endUs)
{
    RenderPlan plan;
    // Zero frames per second counts as one; 30 gives a 33333 us period, 60 gives 16666.
    const uint32_t fps = std::max<uint32_t>(settings.framesPerSecond, 1);
    plan.periodUs = std::max<uint64_t>(1000000 / fps, 1);
    plan.spanUs = frameSpanUs(plan.periodUs, settings.speed);
    plan.accumulationUs = accumulationUs(settings.accumulationSetting, plan.periodUs, settings.speed);
    plan.fromUs = std::max(settings.fromUs, startUs);
    plan.toUs = std::min(settings.toUs, endUs);
    // A range that misses the recording leaves frameCount at 0, which renderRecording reports as a
    // failure.
    if (plan.toUs < plan.fromUs) return plan;
    // Enough frames to reach toUs itself.
    const uint64_t covered = plan.toUs - plan.fromUs + 1;
    // Rounded up: 0 to 99999 at span 33333 covers 100000 us, three whole spans plus 1 us, so 4
    // frames.
    plan.frameCount = covered / plan.spanUs + (covered % plan.spanUs != 0 ? 1 : 0);
    return plan;
}

RenderOutcome renderRecording(orvane::DvsFileReader& reader, const RenderPlan& plan,
                              uint64_t recordingStartUs, FrameWriter& writer, const RenderProgress& progress,
                              std::string& error, const FrameLook& look)
{
    // The first frame's readFrame starts from where this seek leaves the reader.
    if (plan.frameCount == 0 || !reader.seekTime(plan.fromUs)) {
        error = "the chosen time range holds no part of the recording";
        writer.discard();
        return RenderOutcome::Failed;
    }
    const cv::Size size = recordingFrameSize(reader);
    cv::Mat frame(size, CV_8UC3);
    // The filters and the modes work at the frame's size too.
    filters::FilterChain chain(size.width, size.height);
    chain.setSettings(look.filters);
    std::vector<orvane::Event2D> filtered;
    ModeDrawing modeDrawing;
    // Frames tile the recording when each window starts where the last ended.
    const bool tiled = plan.accumulationUs == plan.spanUs;
    bool ended = false;  // the reader is past the last event
    for (uint64_t i = 0; i < plan.frameCount; ++i) {
        // With overlapping or gapped windows a pixel's history would reach into time no frame
        // shows, so the chain starts afresh.
        if (!tiled) chain.reset();
        std::shared_ptr<std::vector<orvane::Event2D>> events;  // holds what first and end point into
        const orvane::Event2D* first = nullptr;
        const orvane::Event2D* end = nullptr;
        if (!ended) {
            events = readFrame(reader, plan.spanUs, plan.accumulationUs, recordingStartUs);
            // After the last event the remaining frames are still drawn and written with no
            // events, so the writer receives frameCount frames.
            if (!events) {
                ended = true;
            } else {
                // The last frame stops at toUs.
                const auto last =
                    std::upper_bound(events->begin(), events->end(), plan.toUs,
                                     [](uint64_t t, const orvane::Event2D& e) { return t < e.timestamp; });
                // `last` is the first event later than toUs, and only the events before it are
                // drawn.
                first = events->data();
                end = first + (last - events->begin());
                // The filters work on a copy: the reader's slice stays as read.
                if (chain.anyOn()) {
                    // `filtered` is reused from frame to frame, and first and end then point into
                    // it instead of the slice.
                    chain.applyCopy(first, end, filtered);
                    first = filtered.data();
                    end = first + filtered.size();
                }
            }
        }
        // With no events read, first and end are both null, an empty range.
        drawFrame(frame.data, frame.step[0], frame.cols, frame.rows, first, end, look.display, modeDrawing);
        if (!writer.write(frame)) {
            error = writer.error();
            writer.discard();
            return RenderOutcome::Failed;
        }
        // Progress reports frames written, 1 to frameCount; false cancels even after the last
        // frame.
        if (progress && !progress(i + 1, plan.frameCount)) {
            writer.discard();
            return RenderOutcome::Cancelled;
        }
    }
    if (!writer.finish()) {
        error = writer.error();
        return RenderOutcome::Failed;
    }
    return RenderOutcome::Finished;
}

}  // namespace render
