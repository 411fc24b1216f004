// Rendering a recording to video: 10 s of a 10 million events per second
// recording (EVT 3.0, synthetic: uniform noise, and the word mix of a real
// street recording) at 30 frames per second, 300 frames of 1280 x 720, to
// MP4 (H.264), to AVI (Motion-JPEG) and to a folder of PNG files, through
// the same render::renderRecording the viewer's export and orvane-raw render
// use. BM_RenderMp4_StreetTimeSurface draws in the time-surface mode, which
// colours every pixel of every frame. bytes_per_s is the size of the file
// made per second of recording.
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
#include <system_error>
#include <vector>

#include <sys/resource.h>

#include "benchInputs.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "render/DisplayMode.h"
#include "render/FrameWriter.h"
#include "render/renderRecording.h"

namespace {

// 10 s of recording at 10 Mev/s, shared with the driver's benchmarks.
constexpr double kRecordingSeconds = 10;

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

// Processor time of the whole process so far, seconds.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto secondsOf = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
}

void renderTo(benchmark::State& state, const char* extension, const bench::Input& input = bench::kModerate3,
              render::DisplayMode mode = render::DisplayMode::Polarity)
{
    const std::string path = bench::prepare(input);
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
    render::FrameLook look;
    look.display.mode = mode;
    uint64_t bytes = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        std::filesystem::remove_all(output);
        std::string error;
        std::unique_ptr<render::FrameWriter> writer;
        if (*extension) {
            writer = render::openFrameWriter(output, settings.framesPerSecond, error);
        } else {
            writer = std::make_unique<NullWriter>();
        }
        if (!writer || render::renderRecording(*reader, plan, start, *writer, {}, error, look) !=
                           render::RenderOutcome::Finished) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::error_code ignored;
        if (std::filesystem::is_regular_file(output)) bytes = std::filesystem::file_size(output, ignored);
    }
    std::filesystem::remove_all(output);
    const double seconds = double(end - start) * 1e-6;
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = double(plan.frameCount);
    if (bytes != 0) state.counters["bytes_per_s"] = double(bytes) / seconds;
    // Processor time of every thread (the encoder's too) per second of
    // recording: what the machine's load does not change. Below 1 on two
    // free cores, the render runs at least twice as fast as real time.
    state.counters["cpu_s_per_s"] =
        (processCpuSeconds() - cpuBefore) / (seconds * double(state.iterations()));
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
void BM_RenderMp4_Street(benchmark::State& state)
{
    renderTo(state, ".mp4", bench::kStreet10);
}
void BM_RenderMp4_StreetTimeSurface(benchmark::State& state)
{
    renderTo(state, ".mp4", bench::kStreet10, render::DisplayMode::TimeSurface);
}
void BM_RenderAvi_Street(benchmark::State& state)
{
    renderTo(state, ".avi", bench::kStreet10);
}
void BM_RenderFrames_Street(benchmark::State& state)
{
    renderTo(state, "", bench::kStreet10);
}
BENCHMARK(BM_RenderFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderPngFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RenderMp4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderFrames_Street)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderAvi_Street)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderMp4_Street)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RenderMp4_StreetTimeSurface)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
