// One playback tick: the next 33,333 us slice read from a recording and drawn
// into the event frame canvas, as the playback thread does every period.
//
// The input is the dense synthetic recording (100 million events per second
// of recording, 2 s, EVT 3.0), written once into the temporary directory and
// shared with the driver's benchmarks (/tmp/orvane-bench-evt3-dense-100M.raw).
//
// max_recording_rate is the highest event rate of a recording at which one
// tick still fits in 33 ms on this core: the measured events per second of
// tick work times 33 ms / 33.333 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "display/EventFrameCanvas.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "synthetic_stream.h"

namespace {

constexpr uint64_t kFramePeriodUs = 33333;

std::string prepareDense()
{
    const std::string path =
        (std::filesystem::temp_directory_path() / "orvane-bench-evt3-dense-100M.raw").string();
    if (std::filesystem::exists(path)) {
        return path;
    }
    const std::string part = path + ".part";
    orvane::RawFileWriter writer;
    if (!writer.open(part, orvane::RawEncoding::Evt3)) {
        return {};
    }
    orvane::testing::SyntheticStreamOptions options;
    options.eventsPerSecond = 100e6;
    options.seed = 11;
    orvane::testing::SyntheticStream stream(options);
    std::vector<orvane::Event2D> run;
    for (uint64_t done = 0; done < 2000000; done += 10000) {
        run.clear();
        stream.next(10000, run);
        writer.write(run);
    }
    if (!writer.close()) {
        return {};
    }
    std::filesystem::rename(part, path);
    return path;
}

void BM_PlaybackTick_Dense100M(benchmark::State& state)
{
    const std::string path = prepareDense();
    auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        state.SkipWithError("cannot prepare the dense recording");
        return;
    }
    reader->loadFile();
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    reader->seekTime(start);

    EventFrameCanvas canvas;
    std::mutex playbackMutex;  // taken per tick, as the playback thread does
    uint64_t events = 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        std::shared_ptr<std::vector<orvane::Event2D>> slice;
        {
            std::lock_guard<std::mutex> lock(playbackMutex);
            slice = reader->readNextSlice(kFramePeriodUs);
            if (slice && !slice->empty()) {
                canvas.drawEvents(slice->data(), slice->data() + slice->size());
            }
        }
        if (!slice) {
            // End of the recording: back to the start, outside the measured work.
            state.PauseTiming();
            reader->seekTime(start);
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize(slice->data());
        events += slice->size();
        ++ticks;
    }
    state.SetItemsProcessed(int64_t(events));
    state.counters["events_per_tick"] = ticks ? double(events) / double(ticks) : 0.0;
    state.counters["max_recording_rate"] =
        benchmark::Counter(double(events) * 0.033 / 0.033333, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PlaybackTick_Dense100M)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

BENCHMARK_MAIN();
