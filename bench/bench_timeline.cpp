// The event-rate timeline: the whole pass over a recording (bytes of event
// data per second, and its time beside one plain decode pass of the same
// file), and playback ticks at their real pace while the pass runs on its
// low-priority thread.
//
// Inputs are the recordings the driver's benchmarks write, under the same
// names and with the same generator (/tmp/orvane-bench-*.raw): the word mix
// of a street recording at 10 and 100 Mev/s, and 1 GB of EVT 3.0 at 10 Mev/s.
#include <benchmark/benchmark.h>

#include "benchInputs.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "display/EventFrameCanvas.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "platform/lowerThreadPriority.h"
#include "synthetic_stream.h"
#include "timeline/EventRateBins.h"
#include "timeline/EventRateTimeline.h"
#include "timeline/countEventRate.h"

namespace {

constexpr uint64_t kFramePeriodUs = 33333;

using bench::Input;
using bench::kStreet10;
using bench::kStreet100;
using bench::prepare;
const Input& kLarge = bench::kLarge3;

std::unique_ptr<orvane::DvsFileReader> openLoaded(const std::string& path)
{
    auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
    if (reader) reader->loadFile();
    return reader;
}

void reportFile(benchmark::State& state, orvane::DvsFileReader& reader)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reader.getDataSize()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(reader.getEventCount()));
    state.counters["file_MB"] = double(reader.getDataSize()) / 1e6;
}

// The whole timeline pass, as the viewer's worker makes it: a reader of its
// own, opened and loaded, then every bin counted.
void BM_TimelinePass(benchmark::State& state, const Input& in)
{
    const std::string path = prepare(in);
    auto probe = openLoaded(path);
    if (!probe) {
        state.SkipWithError("cannot prepare the input");
        return;
    }
    for (auto _ : state) {
        auto reader = openLoaded(path);
        uint64_t start = 0;
        uint64_t end = 0;
        reader->getStartTimestamp(start);
        reader->getEndTimestamp(end);
        EventRateBins bins(start, end, EventRateTimeline::kBinCount);
        std::atomic<bool> cancel{false};
        benchmark::DoNotOptimize(countEventRate(*reader, bins, cancel));
        benchmark::DoNotOptimize(bins.count(0));
    }
    reportFile(state, *probe);
}

// One plain decode pass of the same file in playback's slices, for
// comparison.
void BM_DecodePass(benchmark::State& state, const Input& in)
{
    const std::string path = prepare(in);
    auto probe = openLoaded(path);
    if (!probe) {
        state.SkipWithError("cannot prepare the input");
        return;
    }
    for (auto _ : state) {
        auto reader = openLoaded(path);
        while (auto slice = reader->readNextSlice(kFramePeriodUs)) benchmark::DoNotOptimize(slice->data());
    }
    reportFile(state, *probe);
}

// Playback at its real pace: each iteration is 30 ticks, one frame period
// apart as the playback thread paces them (read and draw a slice, then sleep
// what is left of the period), looping over the street recording at 10 Mev/s
// (state.range(1) = 10) or 100 Mev/s (100). With state.range(0) set, timeline passes over the 1 GB recording
// run one after another on a low-priority thread meanwhile, as the viewer runs them.
//
// realtime_ratio is the recording time played over the wall-clock time it
// took: 1.0 is real time, below 1 playback falls behind. late_ticks counts
// ticks whose work did not fit the period.
void BM_PacedPlayback(benchmark::State& state)
{
    const bool withPass = state.range(0) != 0;
    const std::string playPath = prepare(state.range(1) == 100 ? kStreet100 : kStreet10);
    const std::string passPath = prepare(kLarge);
    auto reader = openLoaded(playPath);
    if (!reader || passPath.empty()) {
        state.SkipWithError("cannot prepare the inputs");
        return;
    }
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    EventFrameCanvas canvas;

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> passes{0};
    std::thread pass;
    if (withPass) {
        pass = std::thread([&] {
            lowerThreadPriority();
            while (!stop) {
                auto passReader = openLoaded(passPath);
                uint64_t from = 0;
                uint64_t to = 0;
                passReader->getStartTimestamp(from);
                passReader->getEndTimestamp(to);
                EventRateBins bins(from, to, EventRateTimeline::kBinCount);
                if (countEventRate(*passReader, bins, stop)) ++passes;
            }
        });
    }

    using Clock = std::chrono::steady_clock;
    constexpr int kTicks = 30;
    double played = 0;
    double wall = 0;
    int64_t late = 0;
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        for (int i = 0; i < kTicks; ++i) {
            const Clock::time_point t0 = Clock::now();
            auto slice = reader->readNextSlice(kFramePeriodUs);
            if (!slice) {
                reader->seekTime(start);
                slice = reader->readNextSlice(kFramePeriodUs);
            }
            canvas.drawEvents(slice->data(), slice->data() + slice->size());
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
            const int64_t remaining = int64_t(kFramePeriodUs) - elapsed.count();
            if (remaining > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(remaining));
            } else {
                ++late;
            }
        }
        wall += std::chrono::duration<double>(Clock::now() - begin).count();
        played += kTicks * double(kFramePeriodUs) / 1e6;
    }
    stop = true;
    if (pass.joinable()) pass.join();
    state.counters["realtime_ratio"] = played / wall;
    state.counters["late_ticks"] = double(late);
    state.counters["timeline_passes"] = double(passes.load());
}

}  // namespace

// A timeline pass beside a plain decode pass of the same input.
BENCHMARK_CAPTURE(BM_TimelinePass, Street10M, kStreet10)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodePass, Street10M, kStreet10)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TimelinePass, Street100M, kStreet100)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodePass, Street100M, kStreet100)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_TimelinePass, 1GB, kLarge)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_DecodePass, 1GB, kLarge)->Unit(benchmark::kMillisecond)->MinTime(4.0)->UseRealTime();
BENCHMARK(BM_PacedPlayback)
    ->ArgNames({"with_pass", "playback_Mev_s"})
    ->ArgsProduct({{0, 1}, {10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

BENCHMARK_MAIN();
