// AEDAT 4 network streams end to end on the loopback address: the street
// mix (EVT 3.0 words of a real street recording, 10 Mev/s for 2 s) served
// by the network library's server as orvane-raw serve sends it (10 ms
// slices, unpaced), received by its client as orvane-raw receive gets it
// (parsed, decompressed, decoded, counted; no file written), per
// compression. Items per second are events per second end to end: from the
// first slice handed to the server to the last event the client decoded.
// "source" 0 sends the slices from memory; 1 reads them from the raw file,
// as serve does; 2 serves an AEDAT 4 file of the street mix compressed as the
// stream is, whose packets serve passes on as they are (10 ms of them at a
// time).
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "benchServer.h"
#include "benchSlices.h"
#include "network/StreamClient.h"
#include "network/StreamServer.h"
#include "orvane/driver.h"

namespace {

using orvane::Event2D;
using orvane::formats::Aedat4Compression;

const bench::Input kStreet{"evt3-street-10M-2s", orvane::RawEncoding::Evt3, 10e6, 2.0, 0, true};
constexpr uint64_t kSliceUs = 10000;

const bench::Slices& streetSlices()
{
    static const bench::Slices slices = bench::readSlices(kStreet, kSliceUs);
    return slices;
}

enum class Source { Memory = 0, RawFile = 1, StoredPackets = 2 };

// Counts what a client receives; waits for the stream's end.
struct Counter {
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    bool error = false;
    std::atomic<uint64_t> events{0};
};

void serveToClient(benchmark::State& state, Aedat4Compression compression, Source source)
{
    const bench::Slices& s = streetSlices();
    const std::string stored =
        source == Source::StoredPackets ? bench::aedat4Copy(s, compression) : std::string();
    if (s.events.empty() || (source == Source::StoredPackets && stored.empty())) {
        state.SkipWithError("cannot write the street mix recording");
        return;
    }
    uint64_t total = 0;
    for (auto _ : state) {
        const auto started = bench::startServer(state, compression);
        if (!started) return;
        orvane::network::StreamServer& server = *started;
        std::string error;
        Counter counter;
        orvane::network::ClientCallbacks callbacks;
        callbacks.events = [&](const Event2D* a, const Event2D* b) {
            counter.events.fetch_add(uint64_t(b - a), std::memory_order_relaxed);
        };
        callbacks.ended = [&](const std::string&, bool isError) {
            std::lock_guard<std::mutex> g(counter.m);
            counter.done = true;
            counter.error = isError;
            counter.ended.notify_all();
        };
        orvane::network::StreamClient client({"127.0.0.1", server.port(), {}}, callbacks);
        client.start();
        if (!server.waitForClients(1, 60000)) {
            state.SkipWithError("the client did not connect");
            return;
        }
        uint64_t sent = 0;
        if (source == Source::StoredPackets) {
            sent = bench::forwardStoredPackets(server, stored, kSliceUs, error, [] {});
            if (!sent) {
                state.SkipWithError(error.c_str());
                return;
            }
        } else if (source == Source::RawFile) {
            auto reader = orvane::DvsFileReader::createFileReader(s.path);
            reader->loadFile();
            while (auto slice = reader->readNextSlice(kSliceUs)) {
                if (!slice->empty() && !server.send(slice->data(), slice->data() + slice->size(), error))
                    break;
                sent += slice->size();
            }
        } else {
            for (size_t i = 0; i + 1 < s.starts.size(); ++i) {
                const Event2D* first = s.events.data() + s.starts[i];
                const Event2D* last = s.events.data() + s.starts[i + 1];
                if (first != last && !server.send(first, last, error)) break;
                sent += uint64_t(last - first);
            }
        }
        server.finish(600000);
        {
            std::unique_lock<std::mutex> g(counter.m);
            counter.ended.wait(g, [&] { return counter.done; });
        }
        client.stop();
        if (counter.error || counter.events.load() != sent || sent != s.events.size()) {
            state.SkipWithError("the client did not receive every event");
            return;
        }
        total += sent;
    }
    state.SetItemsProcessed(int64_t(total));
}

void BM_ServeReceive(benchmark::State& state)
{
    serveToClient(state, Aedat4Compression(state.range(0)), Source(state.range(1)));
}

}  // namespace

BENCHMARK(BM_ServeReceive)
    ->ArgNames({"compression", "source"})
    ->Args({int(Aedat4Compression::Lz4), int(Source::Memory)})
    ->Args({int(Aedat4Compression::Lz4), int(Source::RawFile)})
    ->Args({int(Aedat4Compression::Lz4), int(Source::StoredPackets)})
    ->Args({int(Aedat4Compression::Zstd), int(Source::Memory)})
    ->Args({int(Aedat4Compression::Zstd), int(Source::StoredPackets)})
    ->Args({int(Aedat4Compression::None), int(Source::Memory)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

BENCHMARK_MAIN();
