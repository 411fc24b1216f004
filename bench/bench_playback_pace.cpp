// The pace of playback in the real window: a recording played at 1/10x, 1x
// and 10x for a few seconds of wall time, the recording time the position
// advanced against the wall time it took. pace = 1 is exact real time at
// that speed; below 1, playback falls behind. (The end-to-end tests only
// check that the speeds come in the right order, which holds on any machine;
// how close to the speed playback keeps is this figure.)
//
// The recording: 120 s of synthetic events at 200,000 events per second
// (EVT 3.0), written once into the temporary directory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <string>

#include "benchInputs.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/ui_MainWidget.h"
#include "support/MainWidgetAccess.h"

namespace {

using Access = MainWidgetAccess;

const bench::Input kSteady{"steady-200k-120s", orvane::RawEncoding::Evt3, 2e5, 120.0};

// Runs the event loop for that long.
void runFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_PlaybackPace(benchmark::State& state, const char* speedText, double speed)
{
    const std::string path = bench::prepare(kSteady);
    if (path.empty()) {
        state.SkipWithError("cannot prepare the input");
        return;
    }
    MainWidget window;
    window.show();
    if (!window.openRecordingFile(QString::fromStdString(path))) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    const uint64_t start = Access::startTimestamp(window);
    double pace = 0;
    for (auto _ : state) {
        Access::ui(window)->combo_speed->setCurrentText(speedText);
        Access::ui(window)->pb_stop->click();
        Access::ui(window)->pb_play->click();
        runFor(500);  // the first frames
        QElapsedTimer clock;
        clock.start();
        const uint64_t p0 = Access::currentTimestamp(window);
        runFor(3000);
        const uint64_t p1 = Access::currentTimestamp(window);
        const double wallSeconds = double(clock.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(wallSeconds);
        pace = double(p1 - p0) * 1e-6 / (wallSeconds * speed);
        Access::ui(window)->pb_play->click();
    }
    state.counters["pace"] = pace;
    state.counters["recording_s_per_wall_s"] = pace * speed;
    benchmark::DoNotOptimize(start);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlaybackPace, OneTenth, "1/10x", 0.1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PlaybackPace, RealTime, "1x", 1.0)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_PlaybackPace, TenTimes, "10x", 10.0)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
