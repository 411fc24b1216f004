// Reading the other recording formats through the public reader interface
// (formats/openRecording): every event once through 33 ms slices, per format
// and AEDAT 4 compression, opening a 1 GB AEDAT 4 file with its data
// table, and opening HDF5 files with and without the child process that
// reads them first. cpu_ns/event: the processor time of all the process's
// threads per event read (the reading thread's own is the CPU column).
//
// Inputs are written once by the formats' own writers into the temporary
// directory and kept between runs (/tmp/orvane-bench-formats-*).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/EventWriter.h"
#include "formats/Hdf5Reader.h"
#include "formats/openRecording.h"
#include "orvane/driver.h"

namespace {

using orvane::Event2D;
using orvane::formats::Aedat4Compression;
using orvane::formats::OutputFormat;

constexpr uint64_t kSliceUs = 33333;

// A recording of about 20 M events/s from a wall-clock start: pixels and
// polarities at random, several events per microsecond.
class Generator {
public:
    explicit Generator(unsigned seed) : rng(seed) {}
    void next(std::vector<Event2D>& out, size_t n)
    {
        out.resize(n);
        for (Event2D& e : out) {
            if ((rng() & 15) == 0) t += 1;
            const uint32_t r = uint32_t(rng());
            e = Event2D(uint16_t(r % 1280), uint16_t((r >> 11) % 720), uint8_t(r >> 31), t);
        }
    }

private:
    std::mt19937_64 rng;
    uint64_t t = 1700000000000000;
};

struct Input {
    const char* name;
    OutputFormat format;
    Aedat4Compression compression;
    uint64_t events;
};

const char* extension(OutputFormat f)
{
    switch (f) {
        case OutputFormat::RawEvt3:
            return ".raw";
        case OutputFormat::Aedat4:
            return ".aedat4";
        case OutputFormat::Dat:
            return ".dat";
        case OutputFormat::Hdf5:
            return ".h5";
        case OutputFormat::Npy:
            return ".npy";
        case OutputFormat::Csv:
            return ".csv";
    }
    return "";
}

// The input's file, written unless it is there; empty when it cannot be.
std::string prepare(const Input& in)
{
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string("orvane-bench-formats-") + in.name + extension(in.format)))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    orvane::formats::WriterOptions o;
    o.compression = in.compression;
    auto writer = orvane::formats::createEventWriter(in.format);
    if (!writer->open(path, o)) return {};
    Generator g(5);
    std::vector<Event2D> chunk;
    for (uint64_t done = 0; done < in.events; done += chunk.size()) {
        g.next(chunk, size_t(std::min<uint64_t>(1 << 20, in.events - done)));
        if (!writer->write(chunk)) return {};
    }
    return writer->close() ? path : std::string();
}

void readAll(benchmark::State& state, const Input& in)
{
    const std::string path = prepare(in);
    if (path.empty()) {
        state.SkipWithError("cannot write the input");
        return;
    }
    auto opened = orvane::formats::openRecording(path);
    if (!opened.reader) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    auto& reader = *opened.reader;
    uint64_t first = 0;
    reader.getStartTimestamp(first);
    uint64_t events = 0;
    // Processor time of every thread (AEDAT 4 decompresses on others).
    auto processCpuNs = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e9 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e3;
    };
    const double cpuBefore = processCpuNs();
    for (auto _ : state) {
        reader.seekTime(first);
        while (auto slice = reader.readNextSlice(kSliceUs)) {
            events += slice->size();
            benchmark::DoNotOptimize(slice->data());
        }
    }
    state.SetItemsProcessed(int64_t(events));
    state.counters["ns/event"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["cpu_ns/event"] = events ? (processCpuNs() - cpuBefore) / double(events) : 0.0;
}

const uint64_t kEvents = 20'000'000;
const Input kInputs[] = {
    {"aedat4-lz4", OutputFormat::Aedat4, Aedat4Compression::Lz4, kEvents},
    {"aedat4-zstd", OutputFormat::Aedat4, Aedat4Compression::Zstd, kEvents},
    {"aedat4-none", OutputFormat::Aedat4, Aedat4Compression::None, kEvents},
    {"dat", OutputFormat::Dat, Aedat4Compression::None, kEvents},
    {"npy", OutputFormat::Npy, Aedat4Compression::None, kEvents},
    {"hdf5-deflate", OutputFormat::Hdf5, Aedat4Compression::None, kEvents},
    {"csv", OutputFormat::Csv, Aedat4Compression::None, kEvents / 4},
};

// Opening (header, data table, first slice vectors) of a 1 GB AEDAT 4 file
// with its data table: 64 M events, uncompressed.
void BM_Aedat4Open1GB(benchmark::State& state)
{
    const Input in{"aedat4-1gb", OutputFormat::Aedat4, Aedat4Compression::None, 64'000'000};
    const std::string path = prepare(in);
    if (path.empty()) {
        state.SkipWithError("cannot write the input");
        return;
    }
    for (auto _ : state) {
        auto opened = orvane::formats::openRecording(path);
        if (!opened.reader) {
            state.SkipWithError(opened.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(opened.reader->getEventCount());
    }
    state.counters["GB"] = double(std::filesystem::file_size(path)) / 1e9;
}

// Opening an HDF5 file (structure and the pass over every event): read in a
// child process first (the default), or in-process only. Files of 10 k and
// 2 M events: the child's fixed cost, then that of a pass it takes over.
void hdf5Open(benchmark::State& state, uint64_t events, orvane::formats::Hdf5Reader::Isolation isolation)
{
    const Input in{events < 100000 ? "hdf5-open-small" : "hdf5-open-2m", OutputFormat::Hdf5,
                   Aedat4Compression::None, events};
    const std::string path = prepare(in);
    if (path.empty()) {
        state.SkipWithError("cannot write the input");
        return;
    }
    // The children's processor time is not this thread's: counted apart.
    auto childrenCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double before = childrenCpu();
    for (auto _ : state) {
        orvane::formats::Hdf5Reader reader(path, isolation);
        if (!reader.open()) {
            state.SkipWithError(reader.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(reader.getEventCount());
    }
    state.counters["child_cpu_ms"] = (childrenCpu() - before) / double(state.iterations());
}

int registerAll()
{
    for (const Input& in : kInputs)
        benchmark::RegisterBenchmark((std::string("BM_ReadAll/") + in.name).c_str(),
                                     [in](benchmark::State& s) { readAll(s, in); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();  // AEDAT 4 decompresses on a second thread
    using Isolation = orvane::formats::Hdf5Reader::Isolation;
    for (uint64_t events : {uint64_t(10'000), uint64_t(2'000'000)})
        for (auto [name, isolation] : {std::pair<const char*, Isolation>{"child", Isolation::ChildProcess},
                                       {"in-process", Isolation::InProcess}})
            benchmark::RegisterBenchmark(
                (std::string("BM_Hdf5Open/") + std::to_string(events) + "/" + name).c_str(),
                [events, isolation = isolation](benchmark::State& s) { hdf5Open(s, events, isolation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();  // the child's time is not this thread's
    return 0;
}
const int registered = registerAll();

}  // namespace

BENCHMARK(BM_Aedat4Open1GB)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
