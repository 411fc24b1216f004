// Drawing cost of the event frame canvas and the cost of one frame hand-off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include <QGuiApplication>

#include "display/EventFrameCanvas.h"

namespace {

constexpr size_t kRunLength = 1000000;

std::vector<orvane::Event2D> randomEvents(size_t count)
{
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> xs(0, EventFrameCanvas::kWidth - 1);
    std::uniform_int_distribution<int> ys(0, EventFrameCanvas::kHeight - 1);
    std::vector<orvane::Event2D> events(count);
    uint64_t t = 0;
    for (auto& e : events) e = orvane::Event2D(uint16_t(xs(rng)), uint16_t(ys(rng)), uint8_t(rng() & 1), t++);
    return events;
}

// Reference: a bare loop of 3-byte stores at the same random pixels, without
// lock, bounds test or colour choice. The canvas is measured against it.
void BM_BareStores(benchmark::State& state)
{
    const auto events = randomEvents(kRunLength);
    std::vector<uint8_t> image(size_t(EventFrameCanvas::kWidth) * EventFrameCanvas::kHeight * 3, 0x70);
    const size_t step = size_t(EventFrameCanvas::kWidth) * 3;
    for (auto _ : state) {
        uint8_t* data = image.data();
        for (const auto& e : events) {
            uint8_t* p = data + e.y * step + e.x * 3;
            p[0] = 0xBF;
            p[1] = 0xBC;
            p[2] = 0xB4;
        }
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRunLength));
}
BENCHMARK(BM_BareStores);

void BM_DrawEvents(benchmark::State& state)
{
    const auto events = randomEvents(kRunLength);
    EventFrameCanvas canvas;
    for (auto _ : state) {
        canvas.drawEvents(events.data(), events.data() + events.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRunLength));
}
BENCHMARK(BM_DrawEvents);

// takeFrame + matToPixmap of a full frame: the GUI thread's work per tick.
void BM_FrameHandOff(benchmark::State& state)
{
    const auto events = randomEvents(100000);
    EventFrameCanvas canvas;
    for (auto _ : state) {
        state.PauseTiming();
        canvas.drawEvents(events.data(), events.data() + events.size());
        state.ResumeTiming();
        cv::Mat frame;
        canvas.takeFrame(frame);
        QPixmap pixmap = matToPixmap(frame);
        benchmark::DoNotOptimize(pixmap);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FrameHandOff)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);  // pixmaps need the GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
