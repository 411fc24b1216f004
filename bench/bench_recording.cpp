// Recording a live camera: a scripted camera delivers the street mix in real
// time, one run per millisecond, while it records, at several rates. Each
// rate reports what reached the file, the peak of the writer's queue and the
// CPU the process spent per event (camera, copy, encoding and writing); the
// summary names the highest rate recorded without losing an event.
//
// Target: lossless at 100 M events/s for 10 s where the machine has two free
// cores (about 18 ns of CPU per event is too slow for that).
//
// ORVANE_RECORDING_BENCH_SECONDS sets the length of each recording (10 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "orvane/virtual_camera.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

namespace {

namespace vc = orvane::virtual_camera;
using orvane::Event2D;

constexpr uint64_t kPeriodUs = 10000;             // the street mix repeats every 10 ms
constexpr uint64_t kRunUs = 1000;                 // one run per millisecond, as a camera delivers
constexpr uint64_t kStartUs = uint64_t(7) << 32;  // a camera open for a few hours
constexpr double kTargetMevPerSecond = 100;

double recordingSeconds()
{
    const char* s = std::getenv("ORVANE_RECORDING_BENCH_SECONDS");
    return s && std::atof(s) > 0 ? std::atof(s) : 10.0;
}

std::filesystem::path scratchPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("orvane-bench-recording-" + name);
}

// 10 ms of the street mix at that rate, as the driver reads it back.
std::vector<Event2D> streetMixPeriod(double eventsPerSecond)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = eventsPerSecond;
    o.seed = 3;
    orvane::testing::StreetMixEvt3 mix(o);
    std::string words;
    mix.next(kPeriodUs, words);
    const std::string path = scratchPath("period.raw").string();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720) << words;
    }
    std::vector<Event2D> events;
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (reader) {
        reader->loadFile();
        while (auto slice = reader->readNextSlice(kPeriodUs))
            events.insert(events.end(), slice->begin(), slice->end());
    }
    std::filesystem::remove(path);
    return events;
}

// Highest rate (M events/s) whose recording lost nothing, per rate tried.
std::map<int, bool> losslessAt;

void BM_RecordCamera(benchmark::State& state)
{
    const int mev = int(state.range(0));
    const std::vector<Event2D> period = streetMixPeriod(mev * 1e6);
    if (period.empty()) {
        state.SkipWithError("cannot prepare the street mix");
        return;
    }
    std::vector<size_t> runStart;
    for (uint64_t t = 0; t <= kPeriodUs; t += kRunUs)
        runStart.push_back(
            size_t(std::lower_bound(period.begin(), period.end(), t,
                                    [](const Event2D& e, uint64_t v) { return e.timestamp < v; }) -
                   period.begin()));
    const int runsPerPeriod = int(kPeriodUs / kRunUs);
    const int runs = int(recordingSeconds() * 1e6 / double(kRunUs)) / runsPerPeriod * runsPerPeriod;
    const std::string path = scratchPath("camera.raw").string();

    for (auto _ : state) {
        vc::reset();
        vc::addScripted("ORV-BENCH");
        orvane::DvsCameraManager manager;
        auto camera = manager.openCamera("ORV-BENCH");
        camera->startRecording(path);
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        const std::clock_t cpu0 = std::clock();
        for (int k = 0; k < runs; ++k) {
            const int part = k % runsPerPeriod;
            const uint64_t shift = kStartUs + uint64_t(k / runsPerPeriod) * kPeriodUs;
            std::vector<Event2D> run(period.begin() + ptrdiff_t(runStart[size_t(part)]),
                                     period.begin() + ptrdiff_t(runStart[size_t(part) + 1]));
            for (auto& e : run) e.timestamp += shift;
            // Each run is handed over when the camera's clock reaches its end.
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(uint64_t(k + 1) * kRunUs));
            vc::pushRun("ORV-BENCH", std::move(run));
        }
        vc::waitUntilDelivered("ORV-BENCH", 600000);
        const double deliverySeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        camera->stopRecording();
        const double recordSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpuSeconds = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        state.SetIterationTime(recordSeconds);

        vc::RecordingReport report;
        vc::lastRecording("ORV-BENCH", report);
        const double delivered = double(report.eventsDelivered);
        // A camera that could not keep its own pace says the machine is too
        // busy for this rate; the recording is then not lossless at it.
        const bool paced = deliverySeconds <= 1.05 * double(runs) * double(kRunUs) * 1e-6;
        const bool lossless = paced && report.complete && report.eventsDropped == 0;
        losslessAt[mev] = lossless;
        state.counters["delivered_Mev_s"] = delivered / deliverySeconds / 1e6;
        state.counters["dropped"] = double(report.eventsDropped);
        state.counters["peak_queue"] = double(report.peakQueuedEvents);
        state.counters["queue_limit"] = double(report.queueLimitEvents);
        state.counters["cpu_ns_per_event"] = delivered > 0 ? cpuSeconds * 1e9 / delivered : 0;
        state.counters["camera_paced"] = paced ? 1 : 0;
        state.counters["lossless"] = lossless ? 1 : 0;
        camera.reset();
        vc::reset();
        std::filesystem::remove(path);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(runs / runsPerPeriod) *
                            int64_t(period.size()));
}

}  // namespace

BENCHMARK(BM_RecordCamera)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(75)
    ->Arg(100)
    ->Arg(150)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int highest = 0;
    for (const auto& [mev, lossless] : losslessAt) {
        if (!lossless) break;
        highest = mev;
    }
    if (!losslessAt.empty())
        std::printf("highest camera rate recorded without loss: %d M events/s (target: %.0f M events/s)\n",
                    highest, kTargetMevPerSecond);
    return 0;
}
