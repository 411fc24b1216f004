// The viewer's side of a network stream: the street mix (10 Mev/s for 2 s,
// EVT 3.0 words of a real street recording) served unpaced on the loopback
// address (LZ4) to the viewer's NetworkStreamController (its slices encoded
// from memory by the server, "source" 0, or the packets of an AEDAT 4 LZ4
// file of it passed on as they are, as serve does, "source" 1), which decodes,
// draws through the source filters into the canvas and hands a frame off
// every 33 ms on the GUI thread (this program's event loop). Items per second
// are the events the controller received per second; "skipped" is the share
// of them it did not draw (its drawing budget per frame exceeded). A stream
// whose rate is below the items per second with nothing skipped is shown in
// real time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <vector>

#include "benchServer.h"
#include "benchSlices.h"
#include "display/EventFrameCanvas.h"
#include "sources/NetworkStreamController.h"

namespace {

using orvane::Event2D;

const bench::Input kStreet{"evt3-street-10M-2s", orvane::RawEncoding::Evt3, 10e6, 2.0, 0, true};
constexpr uint64_t kSliceUs = 10000;

const bench::Slices& streetSlices()
{
    static const bench::Slices slices = bench::readSlices(kStreet, kSliceUs);
    return slices;
}

// Runs the event loop until done() or a minute has passed; false then.
template <class Done>
bool spinUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_ViewerReceives(benchmark::State& state)
{
    const bench::Slices& s = streetSlices();
    if (s.events.empty()) {
        state.SkipWithError("cannot write the street mix recording");
        return;
    }
    const auto started = bench::startServer(state, orvane::formats::Aedat4Compression::Lz4);
    if (!started) return;
    orvane::network::StreamServer& server = *started;
    std::string error;
    EventFrameCanvas canvas;
    NetworkStreamController controller(canvas);
    controller.open({"127.0.0.1", server.port(), {}});
    if (!spinUntil([&] { return controller.isConnected(); })) {
        state.SkipWithError("the controller did not connect");
        return;
    }
    uint64_t total = 0;
    const bool stored = state.range(0) != 0;
    const std::string aedat4 =
        stored ? bench::aedat4Copy(s, orvane::formats::Aedat4Compression::Lz4) : std::string();
    if (stored && aedat4.empty()) {
        state.SkipWithError("cannot write the street mix as an AEDAT 4 file");
        return;
    }
    for (auto _ : state) {
        const uint64_t before = controller.eventsReceived();
        if (stored) {
            // The frame timer's hand-offs go on between the calls.
            if (!bench::forwardStoredPackets(server, aedat4, kSliceUs, error,
                                             [] { QCoreApplication::processEvents(); })) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        for (size_t i = 0; !stored && i + 1 < s.starts.size(); ++i) {
            const Event2D* first = s.events.data() + s.starts[i];
            const Event2D* last = s.events.data() + s.starts[i + 1];
            if (first != last) server.send(first, last, error);
            QCoreApplication::processEvents();  // the frame timer's hand-offs go on meanwhile
        }
        const uint64_t want = before + s.events.size();
        if (!spinUntil([&] { return controller.eventsReceived() >= want; })) {
            state.SkipWithError("the controller did not receive every event");
            return;
        }
        total += s.events.size();
    }
    state.SetItemsProcessed(int64_t(total));
    state.counters["skipped"] = double(controller.eventsSkipped()) / double(controller.eventsReceived());
    controller.close();
    server.stop();
}

}  // namespace

BENCHMARK(BM_ViewerReceives)
    ->ArgName("source")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
