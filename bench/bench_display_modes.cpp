// Drawing frames in each display mode: the frames of one second of the
// street mix at 10 M events/s (30 frames of 33,333 us at 1280 x 720, each
// about 333,000 events over about 280,000 distinct pixels, at most 6 events
// at a pixel), each from a cleared image as the viewer and the renderer
// draw them. Polarity is today's drawing, over the background grey; the
// time surface keeps the frame's events as 8-byte stamps and draws them
// over its colour of 0, the counts count into a byte per pixel and colour
// every pixel through the colour map.
//
// frames_per_second: frames drawn per second of CPU; items_per_second:
// events.
#include <benchmark/benchmark.h>

#include <vector>

#include "benchInputs.h"
#include "orvane/driver.h"
#include "render/ModeDrawing.h"
#include "render/drawEvents.h"
#include "render/eventColours.h"

namespace {

const bench::Input kStreet{"evt3-street-10M-1s", orvane::RawEncoding::Evt3, 10e6, 1.0, 0, true};

const std::vector<std::vector<orvane::Event2D>>& frames()
{
    static const std::vector<std::vector<orvane::Event2D>> all = [] {
        std::vector<std::vector<orvane::Event2D>> f;
        const std::string path = bench::prepare(kStreet);
        auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
        if (!reader) return f;
        reader->loadFile();
        uint64_t start = 0;
        reader->getStartTimestamp(start);
        reader->seekTime(start);
        while (auto slice = reader->readNextSlice(33333)) f.push_back(*slice);
        return f;
    }();
    return all;
}

void drawFrames(benchmark::State& state, render::DisplayMode mode,
                render::ColourMap map = render::ColourMap::Viridis)
{
    const auto& all = frames();
    if (all.empty()) {
        state.SkipWithError("cannot prepare the recording");
        return;
    }
    constexpr size_t kRowStep = size_t(render::kFrameWidth) * 3;
    std::vector<uint8_t> image(kRowStep * render::kFrameHeight);
    render::ModeDrawing drawing;
    render::DisplaySettings settings;
    settings.mode = mode;
    settings.colourMap = map;
    drawing.setSettings(settings);
    int64_t events = 0;
    for (auto _ : state) {
        for (const auto& f : all) {
            const orvane::Event2D* first = f.data();
            const orvane::Event2D* last = first + f.size();
            if (settings.usesColourMap()) {
                drawing.clear();
                drawing.add(first, last);
                drawing.draw(image.data(), kRowStep);
            } else {
                // The background, as the canvas clears it.
                for (size_t i = 0; i < image.size(); i += 3) {
                    image[i] = render::kBackgroundColour.blue;
                    image[i + 1] = render::kBackgroundColour.green;
                    image[i + 2] = render::kBackgroundColour.red;
                }
                render::drawEvents(image.data(), kRowStep, first, last, mode);
            }
            benchmark::DoNotOptimize(image.data());
            events += int64_t(f.size());
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * double(all.size()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(events);
}

void BM_Polarity(benchmark::State& state)
{
    drawFrames(state, render::DisplayMode::Polarity);
}
void BM_OnOnly(benchmark::State& state)
{
    drawFrames(state, render::DisplayMode::OnOnly);
}
void BM_TimeSurface(benchmark::State& state)
{
    drawFrames(state, render::DisplayMode::TimeSurface);
}
void BM_Count(benchmark::State& state)
{
    drawFrames(state, render::DisplayMode::Count);
}
BENCHMARK(BM_Polarity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeSurface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
