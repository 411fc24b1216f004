/*
 * Writes events to an HDF5 file in column form. begin() creates the file, the /events group with
 * four extendable datasets, and width and height attributes. append() makes each time relative to
 * the first event's time, extends the millisecond index, and buffers the four columns, handing
 * them to flush() once about a million events wait. finish() writes what is left, then /ms_to_idx
 * and /t_offset, and closes every handle. Each step that calls into HDF5 holds the shared
 * recursive hdf5Mutex; append() takes it only through flush().
 */
#include "formats/Hdf5Writer.h"

#include "formats/hdf5Lock.h"

#include <hdf5.h>

namespace orvane::formats {
namespace {

// Elements per chunk of each dataset; an unlimited extent needs chunking.
constexpr hsize_t kChunk = 65536;
// 1048576 buffered events trigger a flush.
constexpr size_t kFlushEvents = 1 << 20;

}  // namespace

// Owns the handles: the file, the /events group and the four datasets.
struct Hdf5Writer::Files {
    hid_t file = H5I_INVALID_HID;
    hid_t group = H5I_INVALID_HID;
    hid_t sets[4] = {H5I_INVALID_HID, H5I_INVALID_HID, H5I_INVALID_HID, H5I_INVALID_HID};  // x, y, t, p

    ~Files() { close(); }
    // Closes the datasets, then the group, then the file. It evaluates each close before `&& ok`,
    // so a failure still closes the rest. Handles are reset to invalid, so a second call
    // (abandon() then the destructor) closes nothing.
    bool close()
    {
        bool ok = true;
        for (hid_t& s : sets) {
            if (s >= 0) ok = H5Dclose(s) >= 0 && ok;
            s = H5I_INVALID_HID;
        }
        if (group >= 0) ok = H5Gclose(group) >= 0 && ok;
        group = H5I_INVALID_HID;
        if (file >= 0) ok = H5Fclose(file) >= 0 && ok;
        file = H5I_INVALID_HID;
        return ok;
    }
};

Hdf5Writer::Hdf5Writer() = default;

Hdf5Writer::~Hdf5Writer()
{
    // The lock is taken because destroying Files closes HDF5 handles.
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    files.reset();
}

void Hdf5Writer::abandon()
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    if (files) files->close();
}

bool Hdf5Writer::begin(const std::string& temporaryPath, const WriterOptions& options)
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    // Stops the library printing its error stack; failures come back through fail() instead.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // A fresh Files replaces any earlier one, whose destructor closes its handles.
    files = std::make_unique<Files>();
    count = 0;
    started = false;
    msToIdx.clear();
    files->file = H5Fcreate(temporaryPath.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    if (files->file < 0) return fail("cannot create the HDF5 file " + temporaryPath);
    files->group = H5Gcreate2(files->file, "/events", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (files->group < 0) return fail("cannot create /events");
    const hsize_t zero = 0, unlimited = H5S_UNLIMITED, chunk = kChunk;
    // Length zero with no upper bound, so flush() can grow each dataset.
    const hid_t space = H5Screate_simple(1, &zero, &unlimited);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 1, &chunk);
    // Shuffle is set before deflate (level 1), so bytes are regrouped before compression.
    H5Pset_shuffle(dcpl);
    H5Pset_deflate(dcpl, 1);
    const char* names[4] = {"x", "y", "t", "p"};
    // Little-endian types in the file; flush() writes native memory types and the library converts
    // them.
    const hid_t types[4] = {H5T_STD_U16LE, H5T_STD_U16LE, H5T_STD_I64LE, H5T_STD_U8LE};
    bool ok = space >= 0 && dcpl >= 0;
    for (int i = 0; i < 4 && ok; ++i) {
        files->sets[i] = H5Dcreate2(files->group, names[i], types[i], space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
        ok = files->sets[i] >= 0;
    }
    H5Pclose(dcpl);
    H5Sclose(space);
    if (!ok) return fail("cannot create the event datasets");
    // The geometry as attributes of the file.
    const hid_t scalar = H5Screate(H5S_SCALAR);
    for (auto [name, value] :
         {std::pair<const char*, int64_t>{"width", options.width}, {"height", options.height}}) {
        const hid_t a = H5Acreate2(files->file, name, H5T_STD_I64LE, scalar, H5P_DEFAULT, H5P_DEFAULT);
        // Once ok is false it stays false. The attribute is closed whether or not the write
        // worked.
        ok = a >= 0 && H5Awrite(a, H5T_NATIVE_INT64, &value) >= 0 && ok;
        if (a >= 0) H5Aclose(a);
    }
    H5Sclose(scalar);
    if (!ok) return fail("cannot write the geometry attributes");
    return true;
}

bool Hdf5Writer::append(const Event2D* first, const Event2D* last)
{
    for (const Event2D* e = first; e != last; ++e) {
        // Times are stored as signed 64-bit, so larger ones are refused.
        if (e->timestamp > uint64_t(INT64_MAX)) return fail("event time beyond a signed 64-bit count");
        if (!started) {
            // t_offset is the first event's time. That event gets t = 0, and any earlier event
            // gets a negative t and no ms_to_idx entry.
            offset = int64_t(e->timestamp);
            started = true;
        }
        const int64_t t = int64_t(e->timestamp) - offset;
        // The event's index in the whole file: events already written plus those buffered.
        const uint64_t index = count + xs.size();
        // ms_to_idx: for every millisecond up to this event's, the first event at or after it.
        if (t >= 0) {
            const uint64_t ms = uint64_t(t) / 1000;
            // Example: t = 2500 gives ms = 2. If the table has one entry, index is pushed twice,
            // so entries 1 and 2 name this event. The bound caps the table at 2^32 + 1 entries.
            if (ms > (uint64_t(1) << 32))
                return fail("a recording longer than 49 days cannot get its ms_to_idx");
            while (msToIdx.size() <= ms) msToIdx.push_back(index);
        }
        xs.push_back(e->x);
        ys.push_back(e->y);
        ts.push_back(t);
        ps.push_back(e->polarity ? 1 : 0);
    }
    // Short-circuit: flush only when the buffer reaches kFlushEvents.
    return xs.size() < kFlushEvents || flush();
}

bool Hdf5Writer::flush()
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    if (xs.empty()) return true;
    // The new rows go in [count, count + n) after each dataset is extended to count + n.
    const hsize_t from = count, n = xs.size(), size = count + n;
    const void* data[4] = {xs.data(), ys.data(), ts.data(), ps.data()};
    const hid_t memTypes[4] = {H5T_NATIVE_UINT16, H5T_NATIVE_UINT16, H5T_NATIVE_INT64, H5T_NATIVE_UINT8};
    for (int i = 0; i < 4; ++i) {
        if (H5Dset_extent(files->sets[i], &size) < 0) return fail("cannot extend an event dataset");
        const hid_t space = H5Dget_space(files->sets[i]);
        const hid_t mem = H5Screate_simple(1, &n, nullptr);
        const bool ok = H5Sselect_hyperslab(space, H5S_SELECT_SET, &from, nullptr, &n, nullptr) >= 0 &&
                        H5Dwrite(files->sets[i], memTypes[i], mem, space, H5P_DEFAULT, data[i]) >= 0;
        H5Sclose(mem);
        H5Sclose(space);
        if (!ok) return fail("cannot write the events");
    }
    // count moves on only after all four columns are written.
    count += n;
    xs.clear();
    ys.clear();
    ts.clear();
    ps.clear();
    return true;
}

bool Hdf5Writer::finish()
{
    std::lock_guard<std::recursive_mutex> lock(hdf5Mutex());
    if (!flush()) return false;
    bool ok = true;
    {
        // With no events the table is empty: the dataset is created and the write is skipped.
        const hsize_t n = msToIdx.size();
        const hid_t space = H5Screate_simple(1, &n, nullptr);
        const hid_t set = H5Dcreate2(files->file, "/ms_to_idx", H5T_STD_U64LE, space, H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT);
        ok = set >= 0 &&
             (n == 0 || H5Dwrite(set, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, msToIdx.data()) >= 0);
        if (set >= 0) H5Dclose(set);
        H5Sclose(space);
    }
    {
        const hid_t scalar = H5Screate(H5S_SCALAR);
        const hid_t set = H5Dcreate2(files->file, "/t_offset", H5T_STD_I64LE, scalar, H5P_DEFAULT,
                                     H5P_DEFAULT, H5P_DEFAULT);
        // t_offset is written even with no events, as 0.
        ok = set >= 0 && H5Dwrite(set, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, &offset) >= 0 && ok;
        if (set >= 0) H5Dclose(set);
        H5Sclose(scalar);
    }
    // Closing the file commits it; a failed close fails finish().
    ok = files->close() && ok;
    if (!ok) return fail("cannot complete the HDF5 file");
    return true;
}

}  // namespace orvane::formats
