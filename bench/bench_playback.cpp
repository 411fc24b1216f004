// One playback tick: the next frame read from a recording and drawn into the
// event frame canvas, as the playback thread does every 33,333 us period:
// either read in the tick (then drawn), or taken from the frame decoded ahead
// on a second thread while the previous one was drawn (as the viewer plays).
//
// 1x: the dense synthetic recording (100 million events per second of
// recording, 2 s, EVT 3.0), one 33,333 us slice per tick.
// 100x with the "auto" accumulation time: a frame advances 3.33 s and shows
// its last 33 ms, found through the index; on the street-mix recording at
// 100 Mev/s (10 s), so each tick seeks and decodes 3.3 million events.
// 1/1000x: a frame advances 33 us of the same recording.
//
// _WholeChain: every filter on at its default settings (the region the whole
// sensor, flips in x and y, a hot-pixel mask, refractory 1,000 us,
// background activity 10,000 us / 1 neighbour), applied to each frame before
// it is drawn, as the playback thread does (SourceFilters).
//
// max_recording_rate is the highest event rate of a recording at which one
// tick still fits in 33 ms: the measured events per second of
// tick work times 33 ms / 33.333 ms. A tick keeps real time while its time
// stays below the 33.333 ms period.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "benchInputs.h"
#include "display/EventFrameCanvas.h"
#include "orvane/driver.h"
#include "render/frameTiming.h"
#include "render/readFrame.h"
#include "sources/FrameDecodeAhead.h"
#include "sources/SourceFilters.h"

namespace {

// InTick: read in the tick; Ahead: one thread decodes the next frame;
// AheadTwo: as the viewer plays, a second reader of the file decodes every
// other frame of dense recordings on a second thread.
enum class Decode { InTick, Ahead, AheadTwo };

// Every stage on: the region the whole sensor, both flips, one pixel in a
// thousand hot, refractory and background activity at their defaults.
filters::FilterSettings wholeChain()
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {0, 0, 1280, 720};
    s.flipX = s.flipY = true;
    auto mask = std::make_shared<filters::HotPixelMask>(1280, 720);
    uint64_t rng = 7;
    for (int i = 0; i < 1280 * 720 / 1000; ++i) {
        rng = rng * 6364136223846793005u + 1442695040888963407u;
        mask->setHot(int((rng >> 33) % 1280), int((rng >> 13) % 720), true);
    }
    s.hotPixelsOn = true;
    s.hotPixels = mask;
    s.refractoryOn = true;
    s.activityOn = true;
    return s;
}

void BM_PlaybackTick(benchmark::State& state, const bench::Input& input, render::Speed speed, Decode decode,
                     bool filtered = false)
{
    const std::string path = bench::prepare(input);
    auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        state.SkipWithError("cannot prepare the recording");
        return;
    }
    reader->loadFile();
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    reader->seekTime(start);
    const uint64_t span = render::frameSpanUs(render::kFramePeriodUs, speed);
    const uint64_t window = render::accumulationUs(render::kAutoAccumulation, render::kFramePeriodUs, speed);

    FrameDecodeAhead ahead;
    ahead.setReader(reader.get(), start, decode == Decode::AheadTwo ? path : std::string());
    EventFrameCanvas canvas;
    SourceFilters sourceFilters;
    if (filtered) sourceFilters.setSettings(wholeChain());
    std::mutex playbackMutex;  // taken per tick, as the playback thread does
    uint64_t events = 0;
    uint64_t ticks = 0;
    for (auto _ : state) {
        std::shared_ptr<std::vector<orvane::Event2D>> frame;
        {
            std::lock_guard<std::mutex> lock(playbackMutex);
            frame = decode != Decode::InTick ? ahead.next(span, window)
                                             : render::readFrame(*reader, span, window, start);
            if (frame) {
                const SourceFilters::Run run =
                    sourceFilters.filter(frame->data(), frame->data() + frame->size());
                canvas.drawEvents(run.first, run.last);
            }
        }
        if (!frame) {
            // End of the recording: back to the start, outside the measured work.
            state.PauseTiming();
            ahead.seek(start);
            sourceFilters.restart();
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize(frame->data());
        events += frame->size();
        ++ticks;
    }
    ahead.setReader(nullptr, 0);
    state.SetItemsProcessed(int64_t(events));
    state.counters["events_per_tick"] = ticks ? double(events) / double(ticks) : 0.0;
    if (filtered) {
        state.counters["pass_share"] =
            sourceFilters.eventsIn() ? double(sourceFilters.eventsOut()) / double(sourceFilters.eventsIn())
                                     : 0.0;
    }
    state.counters["max_recording_rate"] =
        benchmark::Counter(double(events) * 0.033 / 0.033333, benchmark::Counter::kIsRate);
}

}  // namespace

// 1x with the frame read in the tick or decoded ahead, then fast forward
// and slow motion decoded ahead.
BENCHMARK_CAPTURE(BM_PlaybackTick, Dense100M, bench::kDense3, render::Speed{1, 1}, Decode::InTick)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Dense100M_DecodeAhead, bench::kDense3, render::Speed{1, 1}, Decode::Ahead)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Street100M, bench::kStreet100Long, render::Speed{1, 1}, Decode::InTick)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Street100M_DecodeAhead, bench::kStreet100Long, render::Speed{1, 1},
                  Decode::Ahead)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
// The street mix at 100 M events/s with the whole filter chain on.
BENCHMARK_CAPTURE(BM_PlaybackTick, Street100M_DecodeAhead_WholeChain, bench::kStreet100Long,
                  render::Speed{1, 1}, Decode::Ahead, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Street100M_DecodeAheadTwo_WholeChain, bench::kStreet100Long,
                  render::Speed{1, 1}, Decode::AheadTwo, true)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Dense100M_DecodeAheadTwo, bench::kDense3, render::Speed{1, 1},
                  Decode::AheadTwo)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, Street100M_DecodeAheadTwo, bench::kStreet100Long, render::Speed{1, 1},
                  Decode::AheadTwo)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, 100x_Street100M_DecodeAheadTwo, bench::kStreet100Long,
                  render::Speed{100, 1}, Decode::AheadTwo)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, 1000thx_Street100M_DecodeAheadTwo, bench::kStreet100Long,
                  render::Speed{1, 1000}, Decode::AheadTwo)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, 100x_Street100M_DecodeAhead, bench::kStreet100Long, render::Speed{100, 1},
                  Decode::Ahead)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_PlaybackTick, 1000thx_Street100M_DecodeAhead, bench::kStreet100Long,
                  render::Speed{1, 1000}, Decode::Ahead)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();

BENCHMARK_MAIN();
