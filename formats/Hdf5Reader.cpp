/*
 * Reads event recordings from HDF5 files in four layouts: a compound /CD/events dataset, four 1-D
 * datasets under /events, an N x 4 matrix at /events, or the /davis/left/events matrix with times
 * in seconds. load() opens the layout and scans every record for the first and largest time, the
 * extent and the clipped count. With Isolation::ChildProcess it does the open and scan through
 * runInChildProcess under a time limit, reads the Scan back from the child's output, then opens
 * the layout again in this process. decode() converts record ranges to Event2D, from chunks
 * inflated through Hdf5ChunkPrefetcher when all four columns allow it, otherwise through the
 * library under the shared HDF5 mutex. lowerBound() binary-searches the times, narrowed by
 * ms_to_idx when present.
 */
#include "formats/Hdf5Reader.h"

#include "formats/Hdf5ChunkPrefetcher.h"
#include "formats/hdf5Lock.h"
#include "formats/packedEvent.h"
#include "formats/runInChildProcess.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

namespace orvane::formats {
namespace {

// An HDF5 identifier, released when it goes.
class Id {
public:
    // Move-only, so each identifier is released exactly once; a moved-from Id holds
    // H5I_INVALID_HID.
    Id(hid_t id_ = H5I_INVALID_HID) : id(id_) {}
    ~Id() { reset(); }
    Id(Id&& o) noexcept : id(o.id) { o.id = H5I_INVALID_HID; }
    Id& operator=(Id&& o) noexcept
    {
        if (this != &o) {
            reset();
            id = o.id;
            o.id = H5I_INVALID_HID;
        }
        return *this;
    }
    Id(const Id&) = delete;
    Id& operator=(const Id&) = delete;
    void reset()
    {
        // Failed library calls return negative identifiers, so an Id built from a failed call
        // releases nothing.
        if (id >= 0) H5Idec_ref(id);
        id = H5I_INVALID_HID;
    }
    operator hid_t() const { return id; }
    bool valid() const { return id >= 0; }

private:
    hid_t id;
};

// True when every component of the absolute path exists.
bool exists(hid_t file, const std::string& path)
{
    // Each prefix is checked in turn, since H5Lexists expects the intermediate links to exist.
    // Starting at 1 skips the leading slash: "/CD/events" checks "/CD", then "/CD/events".
    size_t at = 1;
    while (at <= path.size()) {
        const size_t next = path.find('/', at);
        const std::string part = path.substr(0, next);
        if (H5Lexists(file, part.c_str(), H5P_DEFAULT) <= 0) return false;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return true;
}

// Why a dataset cannot be read: a filter in its pipeline that is not available.
std::string missingFilter(hid_t dataset, const std::string& name)
{
    // Empty when the creation property list cannot be had or every filter is available; at most 32
    // filters are examined.
    Id dcpl(H5Dget_create_plist(dataset));
    if (!dcpl.valid()) return {};
    const int n = H5Pget_nfilters(dcpl);
    for (int i = 0; i < n && i < 32; ++i) {
        unsigned flags = 0, config = 0;
        size_t values = 0;
        char filterName[128] = "";
        const H5Z_filter_t f = H5Pget_filter2(dcpl, unsigned(i), &flags, &values, nullptr, sizeof filterName,
                                              filterName, &config);
        if (f < 0) continue;
        // Only the first unavailable filter in the pipeline is reported.
        if (H5Zfilter_avail(f) <= 0) {
            std::string known;
            switch (f) {
                case 32001:
                    known = "Blosc";
                    break;
                case 32004:
                    known = "LZ4";
                    break;
                case 32015:
                    known = "Zstandard";
                    break;
                case 0x8ECF:
                    known = "ECF (the camera maker's event codec)";
                    break;
                default:
                    // Filters outside the labelled ids are named by the name stored with them, if
                    // any.
                    known = filterName[0] ? filterName : "unknown";
            }
            return "dataset " + name + " needs the HDF5 filter " + known + " (id " + std::to_string(f) +
                   "), which is not installed: install its plugin (or set HDF5_PLUGIN_PATH to its folder)";
        }
    }
    return {};
}

enum class Kind { Int, Float, Enum };

Kind kindOf(hid_t dataset)
{
    // Any class other than float or enum, including a failed H5Tget_class, counts as Int.
    Id type(H5Dget_type(dataset));
    switch (H5Tget_class(type)) {
        case H5T_FLOAT:
            return Kind::Float;
        case H5T_ENUM:
            return Kind::Enum;
        default:
            return Kind::Int;
    }
}

// The largest chunk inflated here: 4 MB of elements (a dozen chunks are
// read ahead; larger ones, rare, go through the library).
constexpr uint64_t kMaxChunkBytes = uint64_t(4) << 20;

// How a dataset's chunks are stored, when the reader can inflate them
// itself: a 1-D dataset of little-endian integers in chunks, with the
// deflate filter alone or after the shuffle filter. False for any other.
bool inflatable(hid_t dataset, Hdf5ChunkFormat& format)
{
    Id dcpl(H5Dget_create_plist(dataset));
    if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CHUNKED) return false;
    hsize_t chunk[2] = {0, 0};
    // H5Pget_chunk returns the rank, so this requires a 1-D dataset with a nonzero chunk length.
    if (H5Pget_chunk(dcpl, 2, chunk) != 1 || chunk[0] == 0) return false;
    const int filters = H5Pget_nfilters(dcpl);
    // One filter must be deflate; two must be shuffle then deflate. Any other pipeline, or none,
    // is left to the library.
    if (filters < 1 || filters > 2) return false;
    for (int i = 0; i < filters; ++i) {
        unsigned flags = 0;
        size_t values = 0;
        const H5Z_filter_t f =
            H5Pget_filter2(dcpl, unsigned(i), &flags, &values, nullptr, 0, nullptr, nullptr);
        // Written in this order: the shuffle first, the deflate last.
        if (f != (i + 1 == filters ? H5Z_FILTER_DEFLATE : H5Z_FILTER_SHUFFLE)) return false;
    }
    Id type(H5Dget_type(dataset));
    const size_t size = H5Tget_size(type);
    // The size bound keeps a chunk within kMaxChunkBytes: 4-byte elements allow at most 1,048,576
    // per chunk.
    if (H5Tget_class(type) != H5T_INTEGER || H5Tget_order(type) != H5T_ORDER_LE ||
        !(size == 1 || size == 2 || size == 4 || size == 8) || chunk[0] > kMaxChunkBytes / size)
        return false;
    const H5T_sign_t sign = H5Tget_sign(type);
    if (sign == H5T_SGN_ERROR) return false;
    format.elementSize = uint32_t(size);
    // H5T_SGN_2 is two's-complement signed; anything else that is not an error is taken as
    // unsigned.
    format.isSigned = sign == H5T_SGN_2;
    format.shuffled = filters == 2;
    format.chunkElements = chunk[0];
    return true;
}

// The native integer type of a format's elements.
hid_t nativeType(const Hdf5ChunkFormat& format)
{
    // inflatable() admits only sizes 1, 2, 4 and 8, so the default case stands for 8.
    switch (format.elementSize) {
        case 1:
            return format.isSigned ? H5T_NATIVE_INT8 : H5T_NATIVE_UINT8;
        case 2:
            return format.isSigned ? H5T_NATIVE_INT16 : H5T_NATIVE_UINT16;
        case 4:
            return format.isSigned ? H5T_NATIVE_INT32 : H5T_NATIVE_UINT32;
        default:
            return format.isSigned ? H5T_NATIVE_INT64 : H5T_NATIVE_UINT64;
    }
}

}  // namespace

// Where the four fields are and how to read them.
struct Hdf5Reader::Layout {
    enum Shape { Columns, Matrix, Compound } shape = Columns;
    std::string name;  // the layout, for the information
    Id file;
    Id sets[4];                    // t, x, y, p datasets (Columns), or sets[0] (Matrix, Compound)
    Kind kinds[4] = {};            // element kinds (Columns), kinds[0] for the matrix
    int column[4] = {0, 1, 2, 3};  // matrix column of t, x, y, p
    bool seconds = false;          // float times are seconds
    int64_t timeOffset = 0;        // added to every time
    // The shortest dataset's length when they differ.
    uint64_t count = 0;

    // Scratch of decode(), kept between calls.
    std::vector<int64_t> intScratch;
    std::vector<double> realScratch;
    std::vector<uint64_t> timeScratch;
    std::vector<uint16_t> xScratch, yScratch;
    std::vector<int32_t> pScratch;
    std::vector<uint8_t> rawScratch;

    // Columns whose chunks this reader inflates itself (all four or none):
    // their formats, the prefetcher, the chunks it handed out that hold
    // the records from `chunksNext` on, and the record they end at.
    Hdf5ChunkFormat formats[4];
    std::unique_ptr<Hdf5ChunkPrefetcher> prefetcher;
    std::deque<Hdf5ChunkPrefetcher::Chunk> held[4];
    // ~0 means no run in progress, so the next decodeChunks call restarts the prefetcher.
    uint64_t chunksNext = ~uint64_t(0);

    // Reads chunk `index` of column c as stored; false when it is not one
    // to inflate here (a filter skipped for it, not written, too large).
    bool readRawChunk(size_t c, uint64_t index, std::vector<uint8_t>& raw, size_t& size)
    {
        // Called by the prefetcher on the thread that asks for chunks; the recursive mutex lets it
        // nest inside locks that thread already holds.
        std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
        const Hdf5ChunkFormat& f = formats[c];
        const hsize_t offset = index * f.chunkElements;
        hsize_t stored = 0;
        // A chunk never written has no storage; one stored larger than twice its raw size plus
        // 4096 bytes is left to the library. For 1000 four-byte elements the limit is 12,096
        // bytes.
        if (H5Dget_chunk_storage_size(sets[c], &offset, &stored) < 0 || stored == 0 ||
            stored > 2 * f.chunkElements * f.elementSize + 4096)
            return false;
        size = size_t(stored);
        if (raw.size() < size) raw.resize(size);
        uint32_t skipped = 0;
        // A nonzero filter mask means a filter was skipped for this chunk, so its bytes are not in
        // the expected format.
        return H5Dread_chunk(sets[c], H5P_DEFAULT, &offset, &skipped, raw.data()) >= 0 && skipped == 0;
    }

    // Fills a chunk the prefetcher did not decode through the library.
    bool readChunkByLibrary(Hdf5ChunkPrefetcher::Chunk& chunk, Hdf5Field field)
    {
        const Hdf5ChunkFormat& f = formats[chunk.column];
        std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
        // Elements are read as their native integer type and then converted into `values` at
        // hdf5FieldSize bytes each, the layout decodeChunks indexes.
        rawScratch.resize(chunk.elements * f.elementSize);
        if (!read(sets[chunk.column], nativeType(f), chunk.first, chunk.elements, 1, rawScratch.data()))
            return false;
        if (chunk.values.size() < chunk.elements * hdf5FieldSize(field))
            chunk.values.resize(chunk.elements * hdf5FieldSize(field));
        convertHdf5Elements(rawScratch.data(), chunk.elements, f, field, timeOffset, chunk.values.data());
        chunk.decoded = true;
        return true;
    }

    // Forgets the chunks handed out.
    void dropChunks()
    {
        for (auto& column : held) {
            // Each held buffer goes back to the prefetcher for reuse.
            for (auto& c : column) prefetcher->recycle(std::move(c.values));
            column.clear();
        }
        chunksNext = ~uint64_t(0);
    }

    // Reads elements [from, from + n) of a 1-D dataset (or rows of the matrix) as the memory type.
    bool read(hid_t set, hid_t memType, uint64_t from, uint64_t n, int columns, void* out)
    {
        Id space(H5Dget_space(set));
        // columns 4 selects whole rows of a rank-2 matrix and columns 1 a 1-D range. The memory
        // space has the selection's shape, so `out` must hold n * columns elements of memType.
        hsize_t start[2] = {from, 0}, count_[2] = {n, hsize_t(columns)};
        const int rank = columns > 1 ? 2 : 1;
        if (H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count_, nullptr) < 0) return false;
        Id mem(H5Screate_simple(rank, count_, nullptr));
        return H5Dread(set, memType, mem, space, H5P_DEFAULT, out) >= 0;
    }

    // Times of [from, from + n) into out.
    bool times(uint64_t from, uint64_t n, uint64_t* out)
    {
        // Compound records carry their times inside the record; decodeByLibrary reads those
        // itself.
        if (shape == Compound) return false;
        const bool isFloat = kinds[0] == Kind::Float;
        if (shape == Columns) {
            if (isFloat) {
                realScratch.resize(n);
                if (!read(sets[0], H5T_NATIVE_DOUBLE, from, n, 1, realScratch.data())) return false;
            } else {
                intScratch.resize(n);
                if (!read(sets[0], H5T_NATIVE_INT64, from, n, 1, intScratch.data())) return false;
            }
        } else {
            if (isFloat) {
                realScratch.resize(n * 4);
                if (!read(sets[0], H5T_NATIVE_DOUBLE, from, n, 4, realScratch.data())) return false;
                // Compacting in place works because each read index, i * 4 + column[0], is at or
                // after the write index i.
                for (uint64_t i = 0; i < n; ++i) realScratch[i] = realScratch[i * 4 + uint64_t(column[0])];
            } else {
                intScratch.resize(n * 4);
                if (!read(sets[0], H5T_NATIVE_INT64, from, n, 4, intScratch.data())) return false;
                for (uint64_t i = 0; i < n; ++i) intScratch[i] = intScratch[i * 4 + uint64_t(column[0])];
            }
        }
        // Only the scratch matching the kind was filled; the other argument is a placeholder.
        for (uint64_t i = 0; i < n; ++i)
            out[i] = toTime(isFloat ? 0 : intScratch[i], isFloat ? realScratch[i] : 0, isFloat);
        return true;
    }

    // Reads one 1-D column of coordinates as 16-bit values (negative ones 0).
    bool coordinates(hid_t set, Kind kind, uint64_t from, uint64_t n, uint16_t* out)
    {
        // Integer columns are converted by the library straight to uint16. Float and enum columns
        // go through ints() and are clamped to 0..65535, so 70000 becomes 65535 and -3 becomes 0.
        if (kind == Kind::Int) return read(set, H5T_NATIVE_UINT16, from, n, 1, out);
        // pScratch serves as scratch here, so decodeByLibrary reads polarities into it only after
        // both coordinate columns.
        std::vector<int32_t>& values = pScratch;
        if (!ints(set, kind, from, n, values, rawScratch)) return false;
        for (uint64_t i = 0; i < n; ++i)
            out[i] = values[i] < 0 ? 0 : values[i] > 65535 ? 65535 : uint16_t(values[i]);
        return true;
    }

    // Reads one 1-D column of coordinates or polarities as int32 values.
    bool ints(hid_t set, Kind kind, uint64_t from, uint64_t n, std::vector<int32_t>& out,
              std::vector<uint8_t>& raw)
    {
        out.resize(n);
        if (kind == Kind::Enum) {
            // Booleans (and other enumerations) as their integer values.
            Id type(H5Dget_type(set));
            // The library converts the stored enumeration to its native memory type, whose size
            // decides how many bytes of each element are copied into v.
            Id native(H5Tget_native_type(type, H5T_DIR_ASCEND));
            const size_t size = H5Tget_size(native);
            if (size == 0 || size > 8) return false;
            raw.resize(n * size);
            if (!read(set, native, from, n, 1, raw.data())) return false;
            for (uint64_t i = 0; i < n; ++i) {
                int64_t v = 0;
                std::memcpy(&v, raw.data() + i * size, size);
                out[i] = int32_t(v);
            }
            return true;
        }
        if (kind == Kind::Float) {
            std::vector<double> d(n);
            if (!read(set, H5T_NATIVE_DOUBLE, from, n, 1, d.data())) return false;
            for (uint64_t i = 0; i < n; ++i)
                out[i] = std::isfinite(d[i]) && std::fabs(d[i]) < 2e9 ? int32_t(d[i]) : 0;
            return true;
        }
        // Integers of any stored width are converted by the library to int32.
        return read(set, H5T_NATIVE_INT32, from, n, 1, out.data());
    }

    // Float: seconds are scaled to microseconds, the offset is added and the result rounded; 1.5 s
    // with offset 0 gives 1,500,000. Non-finite or nonpositive results give 0, and values from
    // 1.8e19 up give the largest int64. Integer: the offset is added, clamping at INT64_MAX, and
    // results at or below zero give 0.
    uint64_t toTime(int64_t i, double d, bool isFloat) const
    {
        if (isFloat) {
            const double us = std::nearbyint((seconds ? d * 1e6 : d) + double(timeOffset));
            return std::isfinite(us) && us > 0 ? (us < 1.8e19 ? uint64_t(us) : ~uint64_t(0) >> 1) : 0;
        }
        const int64_t t = (timeOffset > 0 && i > INT64_MAX - timeOffset) ? INT64_MAX : i + timeOffset;
        return t > 0 ? uint64_t(t) : 0;
    }
};

namespace {

// A compound record in memory, filled by name from the file's fields.
struct CdRecord {
    // The library fills a compound read by member name, so the file's field order and widths may
    // differ; each field is converted to the type given here.
    uint16_t x;
    uint16_t y;
    int16_t p;
    int64_t t;
};

uint16_t coordinate(double v)
{
    // NaN and infinities give 0, as do negatives; values above 65535 give 65535 and fractions are
    // truncated.
    return v < 0 || !std::isfinite(v) ? 0 : v > 65535 ? 65535 : uint16_t(v);
}

}  // namespace

// What the pass over the events finds, handed back by the child as bytes.
struct Hdf5Reader::Scan {
    // Copied byte for byte out of the child's output, so it must stay trivially copyable.
    uint64_t firstTime = 0;
    uint64_t maxTime = 0;
    uint64_t clipped = 0;
    Extent extent;
};

namespace {

// The child's answer: a tag byte, then the scan or the reason the file was refused.
constexpr char kScanned = 'S';
// The tag of an answer whose remaining bytes are the reason the child refused the file.
constexpr char kRefused = 'R';

// `hook` runs in the child before loadInChild; a nonzero `limit` replaces the limit computed from
// the file size.
struct ChildHookForTests {
    std::function<void()> hook;
    std::chrono::milliseconds limit{0};
};

ChildHookForTests& childHookForTests()
{
    // One hook for the whole process, shared by every reader.
    static ChildHookForTests hook;
    return hook;
}

}  // namespace

Hdf5Reader::Hdf5Reader(std::string path_, Isolation isolation_)
    : path(std::move(path_)), isolation(isolation_)
{
#ifdef _WIN32
    // No fork() here: the file is read in-process only, so a file that
    // crashes the HDF5 library ends the program.
    isolation = Isolation::InProcess;
#endif
}

Hdf5Reader::~Hdf5Reader()
{
    // The layout's identifiers are released under the same lock as every other library call.
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    layout.reset();
}

std::chrono::milliseconds Hdf5Reader::childTimeLimit(uint64_t fileBytes)
{
    // Far more than the library takes to read a file at a few MB/s.
    return std::chrono::seconds(30) + std::chrono::milliseconds(fileBytes / 10000);
}

void Hdf5Reader::setChildHookForTests(std::function<void()> hook, std::chrono::milliseconds limit)
{
    // load() copies the hook when it starts, so a replacement affects only later loads.
    childHookForTests() = {std::move(hook), limit};
}

bool Hdf5Reader::load(std::string& error)
{
    Scan scan;
    if (isolation == Isolation::ChildProcess) {
        const ChildHookForTests hook = childHookForTests();
        std::error_code sizeError;
        // A file whose size cannot be read counts as 0 bytes, giving the bare 30 s.
        const uintmax_t bytes = std::filesystem::file_size(path, sizeError);
        const std::chrono::milliseconds limit =
            hook.limit.count() > 0 ? hook.limit : childTimeLimit(sizeError ? 0 : uint64_t(bytes));
        const ChildOutcome child = runInChildProcess(
            hdf5Mutex(),
            [this, &hook] {
                if (hook.hook) hook.hook();
                return loadInChild();
            },
            limit);
        // The outcomes are checked in this order: timed out, never started, ended without an
        // answer, refused, malformed.
        if (child.timedOut) {
            // Rounded up to whole seconds: a 30,500 ms limit reads as 31 s.
            error = "the HDF5 library was still reading this file after " +
                    std::to_string((limit.count() + 999) / 1000) +
                    " s; the check was stopped (the file is probably damaged)";
            return false;
        }
        if (!child.started) {
            error = "cannot check the file in a separate process (" + child.failure + ")";
            return false;
        }
        if (!child.finished || child.output.empty()) {
            error = kLibraryFailed;
            return false;
        }
        if (child.output[0] == kRefused) {
            error = child.output.substr(1);
            return false;
        }
        // The answer must be exactly the tag byte followed by one Scan.
        if (child.output[0] != kScanned || child.output.size() != 1 + sizeof scan) {
            error = kLibraryFailed;
            return false;
        }
        std::memcpy(&scan, child.output.data() + 1, sizeof scan);
        // The child's layout ended with the child, so this process opens its own layout and
        // prefetcher and uses the child's scan rather than scanning again.
        std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
        if (!openLayout(error)) return false;
    } else {
        std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
        if (!openLayout(error) || !scanEvents(scan, error)) return false;
    }
    takeScan(scan);
    return true;
}

std::string Hdf5Reader::loadInChild()
{
    // The child renews the HDF5 mutex before taking it.
    renewHdf5MutexInChild();
    // inChild makes openLayout give the prefetcher zero workers, so the child decodes on its own
    // thread.
    inChild = true;
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    std::string error;
    Scan scan;
    // A char plus a std::string yields the tag followed by the reason.
    if (!openLayout(error) || !scanEvents(scan, error)) return kRefused + error;
    std::string out(1 + sizeof scan, kScanned);
    std::memcpy(&out[1], &scan, sizeof scan);
    return out;
}

bool Hdf5Reader::openLayout(std::string& error)
{
    // Turns off the library's automatic error printing, so failed probes and reads stay quiet and
    // are reported through `error`.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // Any previous layout, with its identifiers and prefetcher, is replaced.
    layout = std::make_unique<Layout>();
    Layout& l = *layout;
    l.file = Id(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    if (!l.file.valid()) {
        error = "the HDF5 library cannot open the file (corrupt or not HDF5)";
        return false;
    }
    Id dapl(H5Pcreate(H5P_DATASET_ACCESS));
    // Every dataset opened through `dapl` gets a 64 MB chunk cache.
    H5Pset_chunk_cache(dapl, 12421, size_t(64) << 20, 1.0);
    auto open = [&](const std::string& name) { return Id(H5Dopen2(l.file, name.c_str(), dapl)); };
    // The first name in the list that exists under the group, or empty when none does.
    auto pick = [&](const char* group, std::initializer_list<const char*> names) -> std::string {
        for (const char* n : names)
            if (exists(l.file, std::string(group) + "/" + n)) return std::string(group) + "/" + n;
        return {};
    };

    std::string names[4];
    // The order of the tests matters: /CD/events, then /events as a group holding an x dataset,
    // then /events itself as a matrix, then the DAVIS path.
    if (exists(l.file, "/CD/events")) {
        l.shape = Layout::Compound;
        l.name = "/CD/events (compound x, y, p, t)";
        names[0] = "/CD/events";
    } else if (exists(l.file, "/events") && H5Oexists_by_name(l.file, "/events", H5P_DEFAULT) > 0 &&
               !(names[1] = pick("/events", {"x", "xs"})).empty()) {
        l.shape = Layout::Columns;
        names[0] = pick("/events", {"t", "ts", "timestamp", "timestamps"});
        names[2] = pick("/events", {"y", "ys"});
        names[3] = pick("/events", {"p", "ps", "polarity", "pol"});
        if (names[0].empty() || names[2].empty() || names[3].empty()) {
            error = "the /events group lacks a t, y or p dataset";
            return false;
        }
        l.name = names[0] + ", " + names[1] + ", " + names[2] + ", " + names[3];
    } else if (exists(l.file, "/events")) {
        l.shape = Layout::Matrix;
        l.name = "/events (N x 4: t, x, y, p)";
        names[0] = "/events";
    } else if (exists(l.file, "/davis/left/events")) {
        l.shape = Layout::Matrix;
        l.name = "/davis/left/events (N x 4: x, y, t in seconds, p)";
        names[0] = "/davis/left/events";
        // In this matrix x, y, t and p sit in columns 0, 1, 2 and 3, so t maps to 2, x to 0 and y
        // to 1.
        l.column[0] = 2;
        l.column[1] = 0;
        l.column[2] = 1;
        l.column[3] = 3;
        l.seconds = true;
    } else {
        error =
            "no event datasets (/CD/events, /events/x..., /events or /davis/left/events) in the HDF5 file";
        return false;
    }
    // Columns open four datasets; the matrix and compound shapes open one, in sets[0].
    const int sets = l.shape == Layout::Columns ? 4 : 1;
    uint64_t counts[4] = {};
    for (int i = 0; i < sets; ++i) {
        l.sets[i] = open(names[i]);
        if (!l.sets[i].valid()) {
            error = "cannot open the dataset " + names[i];
            return false;
        }
        const std::string missing = missingFilter(l.sets[i], names[i]);
        if (!missing.empty()) {
            error = missing;
            return false;
        }
        Id space(H5Dget_space(l.sets[i]));
        const int rank = H5Sget_simple_extent_ndims(space);
        hsize_t dims[2] = {0, 0};
        if (rank < 1 || rank > 2 || H5Sget_simple_extent_dims(space, dims, nullptr) < 0) {
            error = "the dataset " + names[i] + " has " + std::to_string(rank) + " dimensions";
            return false;
        }
        const bool wantMatrix = l.shape == Layout::Matrix;
        // The matrix must be rank 2 with exactly 4 columns; columns and compound must be rank 1.
        if (wantMatrix ? (rank != 2 || dims[1] != 4) : rank != 1) {
            error = "the dataset " + names[i] +
                    (wantMatrix ? " is not an N x 4 matrix" : " is not one-dimensional");
            return false;
        }
        counts[i] = dims[0];
        l.kinds[i] = kindOf(l.sets[i]);
    }
    if (l.shape == Layout::Compound) {
        Id type(H5Dget_type(l.sets[0]));
        if (H5Tget_class(type) != H5T_COMPOUND) {
            error = "/CD/events is not a compound dataset";
            return false;
        }
        for (const char* f : {"x", "y", "p", "t"}) {
            if (H5Tget_member_index(type, f) < 0) {
                error = std::string("/CD/events has no field ") + f;
                return false;
            }
        }
    }
    // Records are read only up to the shortest dataset, and a header note records the mismatch.
    l.count = counts[0];
    for (int i = 1; i < sets; ++i) {
        if (counts[i] != l.count) {
            info.header["datasets of unequal length"] = "read to the shortest";
            l.count = std::min(l.count, counts[i]);
        }
    }
    if (l.shape == Layout::Columns) {
        // A float time column is taken to hold seconds.
        l.seconds = l.kinds[0] == Kind::Float;
        if (exists(l.file, "/t_offset")) {
            Id set(open("/t_offset"));
            Id space(H5Dget_space(set));
            int64_t offset = 0;
            // The offset is used only when /t_offset has a single element that reads as int64.
            if (set.valid() && H5Sget_simple_extent_npoints(space) == 1 &&
                H5Dread(set, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, &offset) >= 0) {
                l.timeOffset = offset;
                info.header["t_offset"] = std::to_string(offset);
            }
        }
        if (exists(l.file, "/ms_to_idx")) {
            Id set(open("/ms_to_idx"));
            Id space(H5Dget_space(set));
            const hssize_t n = H5Sget_simple_extent_npoints(space);
            // The index is read only when it has fewer than 2^27 entries and no filter is missing;
            // a failed read leaves it empty.
            if (set.valid() && n > 0 && n < (hssize_t(1) << 27) && missingFilter(set, "/ms_to_idx").empty()) {
                msToIdx.resize(size_t(n));
                if (H5Dread(set, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, msToIdx.data()) < 0)
                    msToIdx.clear();
            }
            // Usable only when it never decreases and stays within the events.
            for (size_t i = 0; i < msToIdx.size(); ++i)
                if (msToIdx[i] > l.count || (i && msToIdx[i] < msToIdx[i - 1])) msToIdx.clear();
            if (!msToIdx.empty()) info.header["seek index"] = "ms_to_idx";
        }
        // Deflated integer columns: inflated here, on every core, rather
        // than by the library under its lock on one.
        bool own = l.count > 0;
        for (int i = 0; i < 4 && own; ++i) own = inflatable(l.sets[i], l.formats[i]);
        if (own) {
            const Hdf5Field fields[4] = {Hdf5Field::Time, Hdf5Field::Coordinate, Hdf5Field::Coordinate,
                                         Hdf5Field::Polarity};
            std::vector<Hdf5ChunkPrefetcher::Column> columns;
            for (int i = 0; i < 4; ++i) columns.push_back({l.formats[i], fields[i]});
            // The callback captures the Layout by reference; the Layout owns the prefetcher, so
            // the reference lives as long as it does. The worker count is 0 in a child and
            // otherwise hardware_concurrency() clamped to 1..4, with 1 when the core count is
            // unknown.
            l.prefetcher = std::make_unique<Hdf5ChunkPrefetcher>(
                std::move(columns), l.count, l.timeOffset,
                [&l](size_t c, uint64_t index, std::vector<uint8_t>& raw, size_t& size) {
                    return l.readRawChunk(c, index, raw, size);
                },
                inChild ? 0u : std::max(1u, std::min(std::thread::hardware_concurrency(), 4u)));
            info.header["deflate"] = "inflated by the reader";
        }
    }
    // Geometry from attributes of the file or of its event group.
    for (const char* where : {"/", "/events", "/CD"}) {
        if (info.width) break;
        if (std::strcmp(where, "/") && !exists(l.file, where)) continue;
        int64_t w = 0, h = 0;
        for (auto [key, value] : {std::pair<const char*, int64_t*>{"width", &w}, {"height", &h}}) {
            if (H5Aexists_by_name(l.file, where, key, H5P_DEFAULT) <= 0) continue;
            Id a(H5Aopen_by_name(l.file, where, key, H5P_DEFAULT, H5P_DEFAULT));
            Id space(H5Aget_space(a));
            // Each attribute must hold one element; a failed read leaves its value at 0.
            if (a.valid() && H5Sget_simple_extent_npoints(space) == 1) H5Aread(a, H5T_NATIVE_INT64, value);
        }
        // Both values must lie in 1..65535 for the geometry to be taken.
        if (w > 0 && h > 0 && w <= 65535 && h <= 65535) {
            info.width = uint16_t(w);
            info.height = uint16_t(h);
        }
    }

    info.encoding = "HDF5";
    info.header["layout"] = l.name;
    info.header["time unit"] = l.seconds ? "s (converted to us)" : "us";
    info.records = l.count;
    // Matrix rows count 32 bytes, four 8-byte values; other layouts count 16 bytes per record.
    info.dataSize = l.count * (l.shape == Layout::Matrix ? 32 : 16);
    return true;
}

bool Hdf5Reader::scanEvents(Scan& scan, std::string& error)
{
    // First and largest time, extent, clipped events.
    const Layout& l = *layout;
    // Events outside the geometry are counted as clipped only when the file states a geometry.
    const bool stated = info.width && info.height;
    std::vector<Event2D> chunk(batchRecords());
    uint64_t at = 0;
    while (at < l.count) {
        const uint64_t from = at;
        // decode() advances `at`; a call that leaves it where it was failed, which ends the scan
        // with an error.
        const size_t got = decode(at, size_t(std::min<uint64_t>(chunk.size(), l.count - at)), chunk.data());
        if (at == from) {
            error = "cannot read the events from record " + std::to_string(from);
            return false;
        }
        // firstTime is the first record's time, not the smallest one.
        if (from == 0 && got) scan.firstTime = chunk[0].timestamp;
        for (size_t i = 0; i < got; ++i) {
            const Event2D& e = chunk[i];
            scan.maxTime = std::max(scan.maxTime, e.timestamp);
            scan.extent.add(e);
            if (stated && (e.x >= info.width || e.y >= info.height)) ++scan.clipped;
        }
    }
    return true;
}

void Hdf5Reader::takeScan(const Scan& scan)
{
    info.firstTime = scan.firstTime;
    info.clipped = scan.clipped;
    // The scanned extent stands in for the geometry only when the file gave none.
    if (!(info.width && info.height)) takeExtent(scan.extent);
    // Clipped events are excluded from the event count.
    info.events = layout->count - info.clipped;
    info.hasEvents = info.events > 0;
    info.lastTime = scan.maxTime;
}

size_t Hdf5Reader::decode(uint64_t& index, size_t n, Event2D* out)
{
    return layout->prefetcher ? decodeChunks(index, n, out) : decodeByLibrary(index, n, out);
}

size_t Hdf5Reader::decodeChunks(uint64_t& index, size_t n, Event2D* out)
{
    Layout& l = *layout;
    if (index >= l.count) return 0;
    n = size_t(std::min<uint64_t>(n, l.count - index));
    // A request that does not continue the previous one, including the first call and any seek,
    // drops the held chunks and restarts the read-ahead at `index`.
    if (index != l.chunksNext) {
        l.dropChunks();
        l.prefetcher->restart(index);
    }
    const uint64_t end = index + n;
    static constexpr Hdf5Field kFields[4] = {Hdf5Field::Time, Hdf5Field::Coordinate, Hdf5Field::Coordinate,
                                             Hdf5Field::Polarity};
    // Chunks in the order they start, until each column's reach the end.
    auto reached = [&] {
        for (const auto& column : l.held)
            if (column.empty() || column.back().first + column.back().elements < end) return false;
        return true;
    };
    while (!reached()) {
        Hdf5ChunkPrefetcher::Chunk c = l.prefetcher->next();
        // At the end of the chunks, or when a library fallback fails, everything held is dropped
        // and 0 is returned with `index` unchanged.
        if (c.elements == 0 || (!c.decoded && !l.readChunkByLibrary(c, kFields[c.column]))) {
            l.dropChunks();
            return 0;
        }
        l.held[c.column].push_back(std::move(c));
    }
    // Runs of records that lie in one chunk of every column.
    for (uint64_t at = index; at < end;) {
        const uint8_t* values[4];
        uint64_t runEnd = end;
        for (size_t c = 0; c < 4; ++c) {
            auto& column = l.held[c];
            // Chunks that end at or before `at` are recycled; the filling loop above guarantees
            // the remaining front chunk holds `at`.
            while (column.front().first + column.front().elements <= at) {
                l.prefetcher->recycle(std::move(column.front().values));
                column.pop_front();
            }
            const Hdf5ChunkPrefetcher::Chunk& chunk = column.front();
            values[c] = chunk.values.data() + (at - chunk.first) * hdf5FieldSize(kFields[c]);
            runEnd = std::min<uint64_t>(runEnd, chunk.first + chunk.elements);
        }
        // The converted fields are laid out, as these casts read them, as 8-byte times, 2-byte
        // coordinates and 1-byte polarities.
        const uint64_t* t = reinterpret_cast<const uint64_t*>(values[0]);
        const uint16_t* x = reinterpret_cast<const uint16_t*>(values[1]);
        const uint16_t* y = reinterpret_cast<const uint16_t*>(values[2]);
        const uint8_t* p = values[3];
        Event2D* to = out + (at - index);
        for (size_t i = 0, run = size_t(runEnd - at); i < run; ++i)
            storeEvent(to + i, x[i], y[i], p[i], t[i]);
        at = runEnd;
    }
    // Chunks that extend past `end` stay held, and chunksNext lets the next contiguous call
    // continue without a restart.
    index = l.chunksNext = end;
    return n;
}

size_t Hdf5Reader::decodeByLibrary(uint64_t& index, size_t n, Event2D* out)
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    Layout& l = *layout;
    if (index >= l.count) return 0;
    n = size_t(std::min<uint64_t>(n, l.count - index));
    if (l.shape == Layout::Compound) {
        // The memory type is built on each call and released with `mem`.
        Id mem(H5Tcreate(H5T_COMPOUND, sizeof(CdRecord)));
        H5Tinsert(mem, "x", HOFFSET(CdRecord, x), H5T_NATIVE_UINT16);
        H5Tinsert(mem, "y", HOFFSET(CdRecord, y), H5T_NATIVE_UINT16);
        H5Tinsert(mem, "p", HOFFSET(CdRecord, p), H5T_NATIVE_INT16);
        H5Tinsert(mem, "t", HOFFSET(CdRecord, t), H5T_NATIVE_INT64);
        std::vector<CdRecord> records(n);
        if (!l.read(l.sets[0], mem, index, n, 1, records.data())) return 0;
        // Any positive polarity gives 1, zero or negative gives 0.
        for (size_t i = 0; i < n; ++i)
            out[i] = Event2D(records[i].x, records[i].y, records[i].p > 0 ? 1 : 0,
                             l.toTime(records[i].t, 0, false));
        index += n;
        return n;
    }
    std::vector<uint64_t>& times = l.timeScratch;
    // The scratch only grows, so n may be smaller than its size.
    if (times.size() < n) times.resize(n);
    if (!l.times(index, n, times.data())) return 0;
    if (l.shape == Layout::Matrix) {
        // realScratch is reused here because times() has already converted its values into
        // timeScratch.
        std::vector<double>& rows = l.realScratch;
        if (rows.size() < n * 4) rows.resize(n * 4);
        if (!l.read(l.sets[0], H5T_NATIVE_DOUBLE, index, n, 4, rows.data())) return 0;
        for (size_t i = 0; i < n; ++i) {
            const double* r = rows.data() + 4 * i;
            out[i] = Event2D(coordinate(r[l.column[1]]), coordinate(r[l.column[2]]),
                             r[l.column[3]] > 0 ? 1 : 0, times[i]);
        }
    } else {
        // Coordinates as the library converts them to 16 bits unsigned (out of
        // range values clamped), polarities as small signed integers.
        std::vector<uint16_t>& xs = l.xScratch;
        std::vector<uint16_t>& ys = l.yScratch;
        std::vector<int32_t>& ps = l.pScratch;
        // xs and ys always grow together, so checking xs is enough.
        if (xs.size() < n) {
            xs.resize(n);
            ys.resize(n);
        }
        // Polarities are read last because coordinates() may use pScratch as scratch.
        if (!l.coordinates(l.sets[1], l.kinds[1], index, n, xs.data()) ||
            !l.coordinates(l.sets[2], l.kinds[2], index, n, ys.data()) ||
            !l.ints(l.sets[3], l.kinds[3], index, n, ps, l.rawScratch))
            return 0;
        for (size_t i = 0; i < n; ++i) storeEvent(out + i, xs[i], ys[i], ps[i] > 0 ? 1 : 0, times[i]);
    }
    index += n;
    return n;
}

uint64_t Hdf5Reader::timeAt(uint64_t index)
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    Event2D e;
    uint64_t i = index;
    // Always through the library, so binary-search probes leave the prefetcher's read-ahead alone.
    // A failed read returns ~0, which is never less than t, so lowerBound moves left past it.
    return decodeByLibrary(i, 1, &e) == 1 ? e.timestamp : ~uint64_t(0);
}

uint64_t Hdf5Reader::lowerBound(uint64_t t)
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    uint64_t lo = 0, hi = info.records;
    if (!msToIdx.empty()) {
        // Times relative to t_offset, in milliseconds, narrow the search.
        const int64_t offset = layout->timeOffset;
        // t is capped at INT64_MAX before the offset is subtracted. With t = 5,250,000 and offset
        // 1,000,000, rel is 4,250,000 and ms is 4250, so the search spans msToIdx[4250] up to
        // msToIdx[4251].
        const int64_t rel = int64_t(std::min<uint64_t>(t, uint64_t(INT64_MAX))) - offset;
        const uint64_t ms = rel <= 0 ? 0 : uint64_t(rel) / 1000;
        if (ms < msToIdx.size()) {
            lo = msToIdx[ms];
            hi = ms + 1 < msToIdx.size() ? msToIdx[ms + 1] : info.records;
            // hi is kept at or above lo so the range is never inverted.
            hi = std::max(hi, lo);
        } else {
            // Past the end of the index, the search runs from its last entry to the last record.
            lo = msToIdx.back();
        }
    }
    // A lower bound: the first record whose time is at least t, provided times do not decrease.
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace orvane::formats
