// Rendering a recording to video: 10 s of a 10 million events per second
// recording (EVT 3.0, synthetic) at 30 frames per second, 300 frames of
// 1280 x 720, to MP4 (H.264), to AVI (Motion-JPEG) and to a folder of PNG
// files, through the same render::renderRecording the viewer's export and
// orvane-raw render use.
//
// x_realtime is how many times faster than real time the render runs:
// seconds of recording rendered per second of wall time. BM_RenderFrames
// renders without encoding (reading, drawing) to split the cost.
//
// The input is written once into the temporary directory
// (/tmp/orvane-bench-evt3-moderate-10M.raw, about 400 MB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchInputs.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "render/FrameWriter.h"
#include "render/renderRecording.h"

namespace {

// 10 s of recording at 10 Mev/s, shared with the driver's benchmarks.
constexpr double kRecordingSeconds = 10;

std::string prepareRecording()
{
    return bench::prepare(bench::kModerate3);
}

// Frames dropped after drawing: the reading and drawing cost alone.
class NullWriter : public render::FrameWriter {
public:
    bool write(const cv::Mat& frame) override
    {
        benchmark::DoNotOptimize(frame.data);
        return true;
    }
    bool finish() override { return true; }
    void discard() override {}
};

void renderTo(benchmark::State& state, const char* extension)
{
    const std::string path = prepareRecording();
    auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        state.SkipWithError("cannot prepare the recording");
        return;
    }
    reader->loadFile();
    uint64_t start = 0, end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    render::RenderSettings settings;
    settings.framesPerSecond = 30;
    const render::RenderPlan plan = render::planRender(settings, start, end);
    const std::string output =
        (std::filesystem::temp_directory_path() / (std::string("orvane-bench-render") + extension)).string();
    for (auto _ : state) {
        std::filesystem::remove_all(output);
        std::string error;
        std::unique_ptr<render::FrameWriter> writer;
        if (*extension) {
            writer = render::openFrameWriter(output, settings.framesPerSecond, error);
        } else {
            writer = std::make_unique<NullWriter>();
        }
        if (!writer || render::renderRecording(*reader, plan, start, *writer, {}, error) !=
                           render::RenderOutcome::Finished) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::filesystem::remove_all(output);
    const double seconds = double(end - start) * 1e-6;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = double(plan.frameCount);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(reader->getEventCount()));
}

void BM_RenderFrames(benchmark::State& state)
{
    renderTo(state, "");
}
void BM_RenderMp4(benchmark::State& state)
{
    renderTo(state, ".mp4");
}
void BM_RenderAvi(benchmark::State& state)
{
    renderTo(state, ".avi");
}
void BM_RenderPngFolder(benchmark::State& state)
{
    renderTo(state, "-frames");
}
BENCHMARK(BM_RenderFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderPngFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
