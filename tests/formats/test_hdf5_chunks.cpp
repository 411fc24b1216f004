// HDF5 columns whose deflated chunks the reader inflates itself (off the
// library's lock, on its own threads): the events must be those the library
// gives for the same values stored without compression, whatever the chunk
// sizes (a last partial chunk, chunks that differ per column), the shuffle
// filter, the element types and the seeks; a chunk stored without the
// filter goes through the library; a corrupt chunk is a clear error.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "formats/Hdf5Reader.h"
#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::Hdf5Reader;

namespace {

// One column's values as stored.
struct Column {
    const char* name;
    hid_t type;     // the file's type, little-endian
    hsize_t chunk;  // elements per chunk
    std::vector<int64_t> values;
};

// Writes /events/{t,x,y,p}: chunked and deflated (after the shuffle filter
// when asked), or contiguous when deflate is false. The second chunk of the
// column named `gap` is never written (the library reads it as zeros).
bool writeColumns(const std::string& path, const std::vector<Column>& columns, bool deflate, bool shuffle,
                  const char* gap = "")
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t group = H5Gcreate2(file, "/events", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    bool ok = file >= 0 && group >= 0;
    for (const Column& c : columns) {
        // Extendible when chunked, so that a chunk may be larger than the data.
        const hsize_t n = c.values.size(), unlimited = H5S_UNLIMITED;
        const hid_t space = H5Screate_simple(1, &n, deflate ? &unlimited : nullptr);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (deflate) {
            H5Pset_chunk(dcpl, 1, &c.chunk);
            if (shuffle) H5Pset_shuffle(dcpl);
            H5Pset_deflate(dcpl, 4);
        }
        const hid_t set = H5Dcreate2(group, c.name, c.type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
        if (std::strcmp(c.name, gap) == 0) {
            // Elements before and after the second chunk.
            for (hsize_t from : {hsize_t(0), 2 * c.chunk}) {
                const hsize_t count = from ? n - from : c.chunk;
                const hid_t mem = H5Screate_simple(1, &count, nullptr);
                ok = ok && set >= 0 &&
                     H5Sselect_hyperslab(space, H5S_SELECT_SET, &from, nullptr, &count, nullptr) >= 0 &&
                     H5Dwrite(set, H5T_NATIVE_INT64, mem, space, H5P_DEFAULT, c.values.data() + from) >= 0;
                H5Sclose(mem);
            }
        } else {
            ok = ok && set >= 0 &&
                 H5Dwrite(set, H5T_NATIVE_INT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, c.values.data()) >= 0;
        }
        if (set >= 0) H5Dclose(set);
        H5Pclose(dcpl);
        H5Sclose(space);
    }
    if (group >= 0) H5Gclose(group);
    if (file >= 0) H5Fclose(file);
    return ok;
}

// Columns of n events in time order, with values of every kind the
// conversions treat apart: negative and too large coordinates, polarities
// of -1, 0 and 1, negative times.
std::vector<Column> makeColumns(size_t n, const hsize_t chunks[4], const hid_t types[4], unsigned seed)
{
    std::vector<Column> c = {{"t", types[0], chunks[0], {}},
                             {"x", types[1], chunks[1], {}},
                             {"y", types[2], chunks[2], {}},
                             {"p", types[3], chunks[3], {}}};
    std::mt19937 rng(seed);
    const bool signedCoordinates = H5Tget_sign(types[1]) == H5T_SGN_2;
    int64_t t = H5Tget_sign(types[0]) == H5T_SGN_2 ? -50 : 1000;
    for (size_t i = 0; i < n; ++i) {
        t += rng() % 7;
        c[0].values.push_back(t);
        const int64_t wild = signedCoordinates && rng() % 50 == 0 ? -3 : rng() % 50 == 0 ? 70000 : 0;
        c[1].values.push_back(wild ? wild : int64_t(rng() % 1280));
        c[2].values.push_back(int64_t(rng() % 720));
        c[3].values.push_back(H5Tget_sign(types[3]) == H5T_SGN_2 ? int64_t(rng() % 3) - 1
                                                                 : int64_t(rng() % 2));
    }
    // Values the types cannot hold are stored as the library converts them.
    for (Column& col : c) {
        const bool isSigned = H5Tget_sign(col.type) == H5T_SGN_2;
        const int bits = int(H5Tget_size(col.type) * 8);
        const int64_t max = bits == 64 ? INT64_MAX
                            : isSigned ? (int64_t(1) << (bits - 1)) - 1
                                       : (int64_t(1) << bits) - 1;
        const int64_t min = isSigned ? (bits == 64 ? INT64_MIN : -(int64_t(1) << (bits - 1))) : 0;
        for (int64_t& v : col.values) v = std::clamp(v, min, max);
    }
    return c;
}

std::vector<Event2D> readFrom(Hdf5Reader& reader, uint64_t t)
{
    EXPECT_TRUE(reader.seekTime(t));
    return readAll(reader);
}

struct Case {
    const char* name;
    bool shuffle;
    size_t events;
    hsize_t chunks[4];  // t, x, y, p
    hid_t types[4];
};

}  // namespace

TEST(Hdf5OwnInflation, SameEventsAsTheLibraryForEveryChunkLayout)
{
    const Case cases[] = {
        {"deflate, one chunk size, last chunk partial",
         false,
         4500,
         {1000, 1000, 1000, 1000},
         {H5T_STD_I64LE, H5T_STD_U16LE, H5T_STD_U16LE, H5T_STD_I8LE}},
        {"shuffle and deflate, as this program writes",
         true,
         5000,
         {1024, 1024, 1024, 1024},
         {H5T_STD_I64LE, H5T_STD_U16LE, H5T_STD_U16LE, H5T_STD_U8LE}},
        {"chunks that differ per column",
         true,
         10000,
         {700, 1500, 333, 4096},
         {H5T_STD_U64LE, H5T_STD_I32LE, H5T_STD_I16LE, H5T_STD_I8LE}},
        {"one chunk larger than the data",
         true,
         1234,
         {100000, 100000, 100000, 100000},
         {H5T_STD_U32LE, H5T_STD_I64LE, H5T_STD_U32LE, H5T_STD_I32LE}},
        {"chunks of one element and more than the reader's batch",
         false,
         70000,
         {65536, 1, 70001, 9999},
         {H5T_STD_I64LE, H5T_STD_U16LE, H5T_STD_U8LE, H5T_STD_U16LE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string own = dir.path("deflated.h5"), library = dir.path("contiguous.h5");
        const std::vector<Column> columns = makeColumns(c.events, c.chunks, c.types, unsigned(c.events));
        ASSERT_TRUE(writeColumns(own, columns, true, c.shuffle));
        ASSERT_TRUE(writeColumns(library, columns, false, false));
        Hdf5Reader a(own, Hdf5Reader::Isolation::InProcess), b(library, Hdf5Reader::Isolation::InProcess);
        ASSERT_TRUE(a.open()) << a.error();
        ASSERT_TRUE(b.open()) << b.error();
        // The deflated file is inflated here, the other one read by the library.
        EXPECT_EQ(a.getFormat().header.count("deflate"), 1u);
        EXPECT_EQ(b.getFormat().header.count("deflate"), 0u);
        EXPECT_EQ(a.getEventCount(), b.getEventCount());
        uint64_t first[2] = {}, last[2] = {};
        a.getStartTimestamp(first[0]);
        b.getStartTimestamp(first[1]);
        a.getEndTimestamp(last[0]);
        b.getEndTimestamp(last[1]);
        EXPECT_EQ(first[0], first[1]);
        EXPECT_EQ(last[0], last[1]);
        const std::vector<Event2D> all = readAll(b);
        ASSERT_EQ(all.size(),
                  c.events - size_t(std::count_if(columns[1].values.begin(), columns[1].values.end(),
                                                  [](int64_t x) { return x >= 65535; })));
        EXPECT_EQ(readAll(a), all);
        // Seeks forward, back and to the start, each followed by a read to the end.
        for (uint64_t t : {last[1] / 2 + first[1] / 2, first[1] + 3, last[1], first[1]}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(readFrom(a, t), readFrom(b, t));
        }
        EXPECT_EQ(readAllSlices(a, 500), readAllSlices(b, 500));
    }
}

// A chunk stored without the deflate filter (its mask says the filter was
// skipped, as the library does when deflate cannot shrink it) or never
// written is read by the library, the others inflated here; a chunk whose
// bytes are not a deflate stream refuses the file as the library does.
TEST(Hdf5OwnInflation, SkippedFilterAndUnwrittenChunksGoThroughTheLibraryCorruptOnesAreRefused)
{
    const hsize_t chunks[4] = {1000, 1000, 1000, 1000};
    const hid_t types[4] = {H5T_STD_I64LE, H5T_STD_U16LE, H5T_STD_U16LE, H5T_STD_I8LE};
    const std::vector<Column> columns = makeColumns(3000, chunks, types, 3);
    // Chunk 1 of x rewritten: as stored bytes with the filter skipped, or as garbage.
    auto rewriteChunk = [&](const std::string& path, bool corrupt) {
        const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "/events/x", H5P_DEFAULT);
        std::vector<uint16_t> plain(1000);
        for (size_t i = 0; i < 1000; ++i) plain[i] = uint16_t(columns[1].values[1000 + i]);
        std::vector<uint8_t> bytes(plain.size() * 2);
        std::memcpy(bytes.data(), plain.data(), bytes.size());
        if (corrupt) bytes.assign(300, 0x5a);
        const hsize_t offset = 1000;
        const bool ok =
            H5Dwrite_chunk(set, H5P_DEFAULT, corrupt ? 0u : 1u, &offset, bytes.size(), bytes.data()) >= 0;
        H5Dclose(set);
        H5Fclose(file);
        return ok;
    };
    ScratchDir dir;
    const std::string skipped = dir.path("skipped.h5"), corrupt = dir.path("corrupt.h5"),
                      library = dir.path("contiguous.h5");
    ASSERT_TRUE(writeColumns(skipped, columns, true, false));
    ASSERT_TRUE(rewriteChunk(skipped, false));
    ASSERT_TRUE(writeColumns(corrupt, columns, true, false));
    ASSERT_TRUE(rewriteChunk(corrupt, true));
    ASSERT_TRUE(writeColumns(library, columns, false, false));

    Hdf5Reader a(skipped, Hdf5Reader::Isolation::InProcess), b(library, Hdf5Reader::Isolation::InProcess);
    ASSERT_TRUE(a.open()) << a.error();
    ASSERT_TRUE(b.open()) << b.error();
    EXPECT_EQ(a.getFormat().header.count("deflate"), 1u);
    EXPECT_EQ(readAll(a), readAll(b));

    // y's second chunk never written: zeros there, from the library.
    const std::string gap = dir.path("gap.h5"), zeros = dir.path("zeros.h5");
    std::vector<Column> zeroed = columns;
    std::fill(zeroed[2].values.begin() + 1000, zeroed[2].values.begin() + 2000, 0);
    ASSERT_TRUE(writeColumns(gap, columns, true, true, "y"));
    ASSERT_TRUE(writeColumns(zeros, zeroed, false, false));
    Hdf5Reader c(gap, Hdf5Reader::Isolation::InProcess), d(zeros, Hdf5Reader::Isolation::InProcess);
    ASSERT_TRUE(c.open()) << c.error();
    ASSERT_TRUE(d.open()) << d.error();
    EXPECT_EQ(c.getFormat().header.count("deflate"), 1u);
    const std::vector<Event2D> withZeros = readAll(d);
    EXPECT_GT(std::count_if(withZeros.begin(), withZeros.end(), [](const Event2D& e) { return e.y == 0; }),
              900);
    EXPECT_EQ(readAll(c), withZeros);

    for (auto isolation : {Hdf5Reader::Isolation::InProcess, Hdf5Reader::Isolation::ChildProcess}) {
        Hdf5Reader r(corrupt, isolation);
        EXPECT_FALSE(r.open());
        // The batch of records that holds the chunk, as the library's own read refuses it.
        EXPECT_EQ(r.error(), "cannot read the events from record 0");
        EXPECT_EQ(r.getEventCount(), 0u);
    }
}
