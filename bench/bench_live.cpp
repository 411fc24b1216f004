// Live streaming at 50 million events per second.
//
// BM_LiveCallback: the cost per event of the viewer's live callback (drawing a
// run into the canvas and storing its last timestamp), runs of 1 ms at
// 50 Mev/s, while another thread takes a frame every 33 ms as the frame timer
// does. BM_LiveCallback_WholeChain: the same with every filter on (the
// region the whole sensor, both flips, refractory and background activity at
// their defaults); items_per_second is the highest camera rate it keeps up
// with, from the callback thread's CPU time: the chain filters runs of 1 ms
// on two threads where the machine has two cores, and the second thread's
// time is not counted there, as if it had a core of its own. The
// /process_time case counts the CPU time of every thread instead (the work
// of both filter threads). The runs repeat every 100 ms of stream: the
// filters then see their times go back and start afresh, as after a seek.
//
// BM_LiveStream_VirtualCamera: a scripted virtual camera opened through the
// viewer's own open path, fed 1 ms runs in real time at 50 Mev/s, with the
// real 33 ms frame timer on the GUI thread. Reports the intervals between
// frame hand-offs that the GUI thread kept.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "mainwindow/MainWidget.h"
#include "orvane/virtual_camera.h"
#include "support/MainWidgetAccess.h"
#include "synthetic_stream.h"

// The window's live path, through the tests' accessor.
struct LiveWindow {
    using A = MainWidgetAccess;
    static void drawLive(MainWidget& w, const orvane::Event2D* first, const orvane::Event2D* last)
    {
        A::drawLive(w, first, last);
    }
    static void takeFrame(MainWidget& w, cv::Mat& out) { A::canvas(w).takeFrame(out); }
    static void openCamera(MainWidget& w, const QString& serial)
    {
        A::startOpenedCamera(w, A::connectCamera(w, serial), serial);
    }
    static bool streaming(MainWidget& w) { return A::playing(w) && A::frameTimer(w)->isActive(); }
    static void stopStream(MainWidget& w)
    {
        if (A::playing(w)) {
            A::toggleLiveStream(w);
        }
    }
};

namespace {

constexpr double kRate = 50e6;
constexpr uint64_t kRunUs = 1000;

// `count` consecutive 1 ms runs of the synthetic 50 Mev/s stream.
std::vector<std::vector<orvane::Event2D>> makeRuns(int count)
{
    orvane::testing::SyntheticStreamOptions options;
    options.eventsPerSecond = kRate;
    options.seed = 7;
    orvane::testing::SyntheticStream stream(options);
    std::vector<std::vector<orvane::Event2D>> runs(static_cast<size_t>(count));
    for (auto& run : runs) {
        stream.next(kRunUs, run);
    }
    return runs;
}

void liveCallback(benchmark::State& state, bool filtered)
{
    const auto runs = makeRuns(100);
    MainWidget window;
    if (filtered) {
        filters::FilterSettings s;
        s.regionOn = true;
        s.region = {0, 0, 1280, 720};
        s.flipX = s.flipY = true;
        s.refractoryOn = true;
        s.activityOn = true;
        MainWidgetAccess::live(window).setFilterSettings(s);
    }
    std::atomic<bool> stop{false};
    std::thread handOff([&] {
        cv::Mat frame;
        auto next = std::chrono::steady_clock::now();
        while (!stop.load()) {
            next += std::chrono::milliseconds(33);
            std::this_thread::sleep_until(next);
            LiveWindow::takeFrame(window, frame);
            benchmark::DoNotOptimize(frame.data);
        }
    });
    uint64_t events = 0;
    size_t i = 0;
    for (auto _ : state) {
        const auto& run = runs[i++ % runs.size()];
        LiveWindow::drawLive(window, run.data(), run.data() + run.size());
        events += run.size();
    }
    stop = true;
    handOff.join();
    state.SetItemsProcessed(int64_t(events));
    state.counters["events_per_run"] = double(runs.front().size());
}

void BM_LiveCallback(benchmark::State& state)
{
    liveCallback(state, false);
}

void BM_LiveCallback_WholeChain(benchmark::State& state)
{
    liveCallback(state, true);
}

void BM_LiveStream_VirtualCamera(benchmark::State& state)
{
    namespace vc = orvane::virtual_camera;
    const char* serial = "ORV-BENCH-0001";
    vc::clear();
    vc::addScripted(serial);
    const auto runs = makeRuns(100);

    MainWidget window;
    LiveWindow::openCamera(window, serial);
    if (!LiveWindow::streaming(window)) {
        state.SkipWithError("the virtual camera did not stream");
        vc::reset();
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> gapsMs;
    Clock::time_point lastHandOff = Clock::now();
    bool first = true;
    QObject::connect(&window, &MainWidget::toShowCameraTimestamp, &window, [&]() {
        const Clock::time_point now = Clock::now();
        if (!first) {
            gapsMs.push_back(std::chrono::duration<double, std::milli>(now - lastHandOff).count());
        }
        first = false;
        lastHandOff = now;
    });

    uint64_t events = 0;
    uint64_t offset = 0;
    for (auto _ : state) {
        // One second of stream: 1000 runs of 1 ms, pushed in real time.
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            auto next = Clock::now();
            for (int r = 0; r < 1000; ++r) {
                std::vector<orvane::Event2D> run = runs[size_t(r) % runs.size()];
                for (auto& e : run) {
                    e.timestamp += offset;
                }
                offset += (r % runs.size() == runs.size() - 1) ? runs.size() * kRunUs : 0;
                events += run.size();
                vc::pushRun(serial, std::move(run));
                next += std::chrono::microseconds(kRunUs);
                std::this_thread::sleep_until(next);
            }
            vc::waitUntilDelivered(serial, 10000);
            fed = true;
        });
        const Clock::time_point t0 = Clock::now();
        while (!fed.load()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        feeder.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    LiveWindow::stopStream(window);
    vc::reset();

    state.SetItemsProcessed(int64_t(events));
    if (!gapsMs.empty()) {
        double sum = 0;
        for (double g : gapsMs) {
            sum += g;
        }
        std::sort(gapsMs.begin(), gapsMs.end());
        state.counters["handoffs"] = double(gapsMs.size() + 1);
        state.counters["handoff_gap_mean_ms"] = sum / double(gapsMs.size());
        state.counters["handoff_gap_p99_ms"] = gapsMs[size_t(double(gapsMs.size() - 1) * 0.99)];
        state.counters["handoff_gap_max_ms"] = gapsMs.back();
    }
}

}  // namespace

BENCHMARK(BM_LiveCallback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveCallback_WholeChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveCallback_WholeChain)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LiveStream_VirtualCamera)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
