// The event filters on the street mix at 1280 x 720: each stage alone at its
// default settings and the whole chain, in events per second on one core
// (items_per_second), with the share of events each passes (pass_share).
// BM_WholeChain_TwoThreads: the whole chain with the sensor in two bands of
// rows, one thread each; its items_per_second is per second of wall-clock
// time, and its CPU time that of both threads.
//
// The hot-pixel mask is the one learned from the first second plus one
// pixel in a thousand (the synthetic stream has no hot pixels of its own).
//
// The input is one second of the street mix at 10 M events/s
// (/tmp/orvane-bench-evt3-street-10M-1s.raw), decoded once into memory and
// filtered frame by frame (33,333 us slices, as playback draws them). Each
// slice is filtered into a reused buffer (FilterChain::applyCopy, as the
// viewer does); BM_CopyOnly is the copy alone (no stage on).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchInputs.h"
#include "filters/FilterChain.h"
#include "filters/HotPixelLearner.h"
#include "orvane/driver.h"

namespace {

const bench::Input kStreet{"evt3-street-10M-1s", orvane::RawEncoding::Evt3, 10e6, 1.0, 0, true};
constexpr uint64_t kSliceUs = 33333;

struct Slices {
    std::vector<orvane::Event2D> events;
    std::vector<size_t> starts;  // slice i is [starts[i], starts[i + 1])
    std::shared_ptr<const filters::HotPixelMask> hotPixels;
};

const Slices& streetSlices()
{
    static const Slices slices = [] {
        Slices s;
        const std::string path = bench::prepare(kStreet);
        auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
        if (!reader) return s;
        reader->loadFile();
        uint64_t start = 0;
        reader->getStartTimestamp(start);
        reader->seekTime(start);
        while (auto slice = reader->readNextSlice(kSliceUs)) {
            s.starts.push_back(s.events.size());
            s.events.insert(s.events.end(), slice->begin(), slice->end());
        }
        s.starts.push_back(s.events.size());
        // The mask learned as the viewer learns it (the first second), with
        // one pixel in a thousand made hot besides (the synthetic stream
        // has no hot pixels of its own), so that the stage looks each event
        // up in a mask.
        auto mask = std::make_shared<filters::HotPixelMask>(filters::learnHotPixels(*reader, start, 1000000));
        uint64_t rng = 7;
        for (int i = 0; i < 1280 * 720 / 1000; ++i) {
            rng = rng * 6364136223846793005u + 1442695040888963407u;
            mask->setHot(int((rng >> 33) % 1280), int((rng >> 13) % 720), true);
        }
        s.hotPixels = mask;
        return s;
    }();
    return slices;
}

void runChain(benchmark::State& state, const filters::FilterSettings& settings, int threads = 1,
              int bands = 1)
{
    const Slices& s = streetSlices();
    if (s.events.empty()) {
        state.SkipWithError("cannot prepare the recording");
        return;
    }
    filters::FilterChain chain(1280, 720);
    chain.setThreads(threads);
    chain.setBands(bands);
    filters::FilterSettings withMask = settings;
    withMask.hotPixels = s.hotPixels;
    chain.setSettings(withMask);
    std::vector<orvane::Event2D> buffer;
    buffer.reserve(s.events.size());
    for (auto _ : state) {
        chain.reset();
        for (size_t i = 0; i + 1 < s.starts.size(); ++i) {
            chain.applyCopy(s.events.data() + s.starts[i], s.events.data() + s.starts[i + 1], buffer);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    const filters::ChainCounts& c = chain.counts();
    state.counters["pass_share"] = c.in ? double(c.out()) / double(c.in) : 0.0;
    state.counters["hot_pixels"] = double(s.hotPixels->hotCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.events.size()));
}

void BM_CopyOnly(benchmark::State& state)
{
    filters::FilterSettings s;
    runChain(state, s);
}

void BM_Region(benchmark::State& state)
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {320, 180, 640, 360};  // the middle quarter
    runChain(state, s);
}

void BM_FlipXY(benchmark::State& state)
{
    filters::FilterSettings s;
    s.flipX = s.flipY = true;
    runChain(state, s);
}

void BM_HotPixels(benchmark::State& state)
{
    filters::FilterSettings s;
    s.hotPixelsOn = true;
    runChain(state, s);
}

void BM_Refractory(benchmark::State& state)
{
    filters::FilterSettings s;
    s.refractoryOn = true;
    runChain(state, s);
}

void BM_BackgroundActivity(benchmark::State& state)
{
    filters::FilterSettings s;
    s.activityOn = true;
    runChain(state, s);
}

filters::FilterSettings wholeChain()
{
    filters::FilterSettings s;
    s.regionOn = true;
    s.region = {0, 0, 1280, 720};
    s.flipX = s.flipY = true;
    s.hotPixelsOn = true;
    s.refractoryOn = true;
    s.activityOn = true;
    return s;
}

void BM_WholeChain(benchmark::State& state)
{
    runChain(state, wholeChain());
}

void BM_WholeChain_TwoThreads(benchmark::State& state)
{
    runChain(state, wholeChain(), 2, 2);
}

BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Region)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipXY)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refractory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundActivity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChain_TwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
