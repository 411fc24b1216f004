// Reading raw event files through DvsFileReader: full decodes into slices,
// loadFile, and seek plus one slice.
//
// Inputs are synthetic recordings written once into the temporary directory
// (kept between runs: /tmp/orvane-bench-*.raw).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "benchInputs.h"
#include "decode_sinks.h"
#include "evt3_decoder.h"
#include "evt3_row_words.h"
#include "index_cache_env.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

namespace {

constexpr uint64_t kSliceUs = 33333;

using namespace bench;

// Writes the recording unless it is already there; returns its path, or an
// empty string (the benchmark then skipped) when it cannot be written.
std::string prepare(benchmark::State& state, const Input& in)
{
    const std::string path = bench::prepare(in);
    if (path.empty()) state.SkipWithError("cannot prepare the input");
    return path;
}

// The index cache: off (every open scans the file), or in a directory of the
// benchmark's own.
void indexCacheOff()
{
    orvane_test::useIndexCache("");
}
void indexCacheOn()
{
    orvane_test::useIndexCache(
        (std::filesystem::temp_directory_path() / "orvane-bench-index-cache").string());
}

// A reader of the input's recording after loadFile, its index from the cache;
// null (the benchmark then skipped) when there is none.
std::unique_ptr<orvane::DvsFileReader> openInput(benchmark::State& state, const Input& in)
{
    indexCacheOn();
    const std::string path = prepare(state, in);
    if (path.empty()) return nullptr;
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        state.SkipWithError("cannot open the input");
        return nullptr;
    }
    reader->loadFile();
    return reader;
}

// The word mix of an EVT 3.0 file, per 100 words, as benchmark counters, so
// that the output shows what the input is.
void reportWordMix(benchmark::State& state, const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string head;
    for (std::string line; f.peek() == '%' && std::getline(f, line);) head += line;
    orvane::testing::Evt3WordMix mix;
    std::vector<char> buf(size_t(4) << 20);
    while (f.read(buf.data(), std::streamsize(buf.size())) || f.gcount() > 0)
        mix.add(reinterpret_cast<const uint8_t*>(buf.data()), size_t(f.gcount()) & ~size_t(1));
    const struct {
        const char* name;
        unsigned type;
    } types[] = {{"ADDR_Y", 0x0}, {"ADDR_X", 0x2},   {"VECT_BASE_X", 0x3}, {"VECT_12", 0x4},
                 {"VECT_8", 0x5}, {"TIME_LOW", 0x6}, {"TIME_HIGH", 0x8}};
    for (const auto& t : types) state.counters[std::string("per100_") + t.name] = mix.per100(t.type);
    state.counters["vector_event_share"] = mix.vectorShare();
}

// Decodes the whole file slice by slice, as playback does.
void BM_Slices(benchmark::State& state, const Input& in)
{
    auto reader = openInput(state, in);
    if (!reader) return;
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    uint64_t events = 0;
    for (auto _ : state) {
        reader->seekTime(start);
        while (auto slice = reader->readNextSlice(kSliceUs)) {
            benchmark::DoNotOptimize(slice->data());
            events += slice->size();
        }
    }
    state.SetItemsProcessed(int64_t(events));
    state.counters["bytes_per_event"] = double(reader->getDataSize()) / double(reader->getEventCount());
    state.counters["file_MB"] = double(reader->getDataSize()) / 1e6;
    if (in.streetMix) reportWordMix(state, inputPath(in));
}

// createFileReader + loadFile without the index cache: the first open of a
// file (the page cache holds it).
void BM_LoadFile(benchmark::State& state, const Input& in)
{
    indexCacheOff();
    const std::string path = prepare(state, in);
    if (path.empty()) return;
    uint64_t bytes = 0;
    for (auto _ : state) {
        auto reader = orvane::DvsFileReader::createFileReader(path);
        reader->loadFile();
        uint64_t end = 0;
        reader->getEndTimestamp(end);
        benchmark::DoNotOptimize(end);
        bytes += reader->getDataSize();
    }
    state.SetBytesProcessed(int64_t(bytes));
    if (in.streetMix) reportWordMix(state, path);
}

// The second open: a new reader whose index comes from the cache, written
// by a first open before the timed loop. Nothing is kept in memory between
// readers, so each one opens as a new process would.
void BM_OpenCached_Street4GB(benchmark::State& state)
{
    // The first open writes the index into the cache.
    if (!openInput(state, kStreetBig)) return;
    const std::string path = inputPath(kStreetBig);
    for (auto _ : state) {
        auto reader = orvane::DvsFileReader::createFileReader(path);
        reader->loadFile();
        benchmark::DoNotOptimize(reader->getEventCount());
    }
}

// The first slice after an open against the ones after it: each iteration
// opens the file (index from the cache, not timed), then times its first
// 33,333 us slice and, separately, the next four.
void BM_FirstSliceAfterOpen_Street4GB(benchmark::State& state)
{
    // The first open writes the index into the cache.
    if (!openInput(state, kStreetBig)) return;
    const std::string path = inputPath(kStreetBig);
    double first = 0, later = 0;
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = orvane::DvsFileReader::createFileReader(path);
        reader->loadFile();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        auto slice = reader->readNextSlice(kSliceUs);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(slice->data());
        state.PauseTiming();
        for (int i = 0; i < 4; ++i) {
            const auto a = std::chrono::steady_clock::now();
            slice = reader->readNextSlice(kSliceUs);
            later += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
            benchmark::DoNotOptimize(slice->data());
        }
        first += std::chrono::duration<double, std::milli>(t1 - t0).count();
        ++n;
        state.ResumeTiming();
    }
    state.counters["first_slice_ms"] = first / double(n);
    state.counters["later_slice_ms"] = later / double(4 * n);
}

// seekTime to a random time plus the next 33,333 us slice: on about 1 GB of a
// moderate stream, and on the dense stream, where one slice holds millions of
// events.
void BM_SeekAndSlice(benchmark::State& state, const Input& input)
{
    auto reader = openInput(state, input);
    if (!reader) return;
    uint64_t start = 0, end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    std::mt19937_64 rng(5);
    std::vector<uint64_t> targets(4096);
    for (auto& t : targets) t = start + rng() % (end - start);
    size_t i = 0;
    uint64_t events = 0;
    for (auto _ : state) {
        reader->seekTime(targets[i++ % targets.size()]);
        auto slice = reader->readNextSlice(kSliceUs);
        benchmark::DoNotOptimize(slice->data());
        events += slice->size();
    }
    state.SetItemsProcessed(int64_t(events));
}

// Writing EVT 3.0 (the recorder's encoder), events prepared in memory.
void BM_EncodeEvt3Moderate(benchmark::State& state)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 10e6;
    const std::vector<orvane::Event2D> events = orvane::testing::syntheticEvents(o, 200000);
    for (auto _ : state) {
        std::string words = orvane::encodeRawEvents(events, orvane::RawEncoding::Evt3);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

// The events at the start of a street-mix input, as the file holds them.
std::vector<orvane::Event2D> streetEvents(const Input& in, uint64_t durationUs)
{
    indexCacheOn();
    const std::string path = prepare(in);
    auto reader = path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(path);
    if (!reader) return {};
    reader->loadFile();
    const auto slice = reader->readNextSlice(durationUs);
    return std::vector<orvane::Event2D>(slice->begin(), slice->end());
}

void encodeEvt3(benchmark::State& state, const std::vector<orvane::Event2D>& events)
{
    if (events.empty()) {
        state.SkipWithError("cannot prepare the input");
        return;
    }
    for (auto _ : state) {
        std::string words = orvane::encodeRawEvents(events, orvane::RawEncoding::Evt3);
        benchmark::DoNotOptimize(words.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

// The same on the street mix: the events of the first 200 ms of the 10 Mev/s
// input (about two million), and of the first 20 ms at 100 Mev/s.
void BM_EncodeEvt3Street10M(benchmark::State& state)
{
    encodeEvt3(state, streetEvents(kStreet10, 200000));
}
void BM_EncodeEvt3Street100M(benchmark::State& state)
{
    encodeEvt3(state, streetEvents(kStreet100, 20000));
}

// The EVT 3.0 decode core alone on words in memory (no file, no reader):
// 200 ms of the street mix decoded into one reused vector, as a slice is,
// taking rows of single events `rowWords` words at a time (0: one by one; 16
// needs AVX2, else it is 8).
void BM_Evt3Core(benchmark::State& state, double eventsPerSecond, unsigned rowWords)
{
    orvane::detail::evt3::setRowWordsWidth(rowWords);
    state.counters["row_words"] = orvane::detail::evt3::rowWordsWidth();
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = eventsPerSecond;
    orvane::testing::StreetMixEvt3 mix(o);
    std::string words;
    mix.next(200000, words);
    const auto* begin = reinterpret_cast<const uint8_t*>(words.data());
    std::vector<orvane::Event2D> slice;
    uint64_t events = 0;
    for (auto _ : state) {
        orvane::detail::Evt3State s;
        orvane::detail::VectorSink sink(slice);
        orvane::detail::Evt3Decoder::decode(begin, begin + words.size(), s, sink);
        events += sink.finish();
        benchmark::DoNotOptimize(slice.data());
    }
    state.SetItemsProcessed(int64_t(events));
    orvane::detail::evt3::setRowWordsWidth(16);
}

// What a recording's writer thread does: the street mix at 100 Mev/s written
// to a file through RawFileWriter in runs of one millisecond (encoding and
// writing; the page cache takes the file).
void BM_RecordEvt3Street100M(benchmark::State& state)
{
    const std::vector<orvane::Event2D> events = streetEvents(kStreet100, 20000);
    if (events.empty()) {
        state.SkipWithError("cannot prepare the input");
        return;
    }
    std::vector<size_t> runStart{0};
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].timestamp / 1000 != events[i - 1].timestamp / 1000) runStart.push_back(i);
    runStart.push_back(events.size());
    const std::string path = (std::filesystem::temp_directory_path() / "orvane-bench-record.raw").string();
    orvane::RawFileWriter writer;
    for (auto _ : state) {
        writer.open(path, orvane::RawEncoding::Evt3);
        for (size_t r = 0; r + 1 < runStart.size(); ++r)
            writer.write(events.data() + runStart[r], events.data() + runStart[r + 1]);
        writer.close();
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Slices, Evt3Dense, kDense3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt3DenseHalf, kDenseHalf3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt3Moderate, kModerate3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt2, kEvt2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt21, kEvt21)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt3Street10M, kStreet10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Slices, Evt3Street100M, kStreet100)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// loadFile may read with a second thread: the figure is wall-clock time, the
// CPU column the whole process's.
BENCHMARK_CAPTURE(BM_LoadFile, 1GB, kLarge3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadFile, Evt3Dense, kDense3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadFile, Street4GB, kStreetBig)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
// The other encodings have a pass of their own.
BENCHMARK_CAPTURE(BM_LoadFile, Evt2, kEvt2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadFile, Evt21, kEvt21)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_OpenCached_Street4GB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeekAndSlice, 1GB, kLarge3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SeekAndSlice, Evt3Dense, kDense3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SeekAndSlice, Street4GB, kStreetBig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstSliceAfterOpen_Street4GB)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EncodeEvt3Moderate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeEvt3Street10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeEvt3Street100M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordEvt3Street100M)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Evt3Core, Street10M, 10e6, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evt3Core, Street10M_Words8, 10e6, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evt3Core, Street10M_WordByWord, 10e6, 0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
