// HDF5 layouts written here with the HDF5 C API (h5py's files are in
// test_formats_python.cpp): the N x 4 float matrix with times in seconds,
// separate datasets compressed with the Blosc plugin, geometry attributes
// with clipping, datasets of unequal length.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <unistd.h>

#include <chrono>

#include "formats/Hdf5Reader.h"
#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

const std::vector<Event2D> kEvents = {{1, 2, 1, 10}, {3, 4, 0, 20}, {700, 6, 1, 30}, {7, 8, 0, 2000}};

// A small HDF5 file: datasets and attributes added one by one.
class H5File {
public:
    explicit H5File(const std::string& path)
    {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    }
    ~H5File() { H5Fclose(file); }

    template <class T>
    bool dataset(const char* name, hid_t type, const std::vector<T>& values, int columns = 1, int filter = 0)
    {
        const hsize_t dims[2] = {values.size() / hsize_t(columns), hsize_t(columns)};
        const hid_t space = H5Screate_simple(columns > 1 ? 2 : 1, dims, nullptr);
        const hid_t lcpl = H5Pcreate(H5P_LINK_CREATE);
        H5Pset_create_intermediate_group(lcpl, 1);
        const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
        if (filter) {
            const hsize_t chunk[2] = {dims[0], dims[1]};
            H5Pset_chunk(dcpl, columns > 1 ? 2 : 1, chunk);
            // Optional, as h5py sets it: a chunk the filter cannot shrink is stored as it is.
            H5Pset_filter(dcpl, H5Z_filter_t(filter), H5Z_FLAG_OPTIONAL, 0, nullptr);
        }
        const hid_t set = H5Dcreate2(file, name, type, space, lcpl, dcpl, H5P_DEFAULT);
        const bool ok = set >= 0 && H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
        if (set >= 0) H5Dclose(set);
        H5Pclose(dcpl);
        H5Pclose(lcpl);
        H5Sclose(space);
        return ok;
    }

    void attribute(const char* object, const char* name, int64_t value)
    {
        const hid_t scalar = H5Screate(H5S_SCALAR);
        const hid_t a = H5Acreate_by_name(file, object, name, H5T_NATIVE_INT64, scalar, H5P_DEFAULT,
                                          H5P_DEFAULT, H5P_DEFAULT);
        H5Awrite(a, H5T_NATIVE_INT64, &value);
        H5Aclose(a);
        H5Sclose(scalar);
    }

private:
    hid_t file;
};

// Writes /events/{x,y,t,p} of the events, with a filter when given.
bool writeColumns(H5File& f, int filter, size_t drop = 0, const std::vector<Event2D>& events = kEvents)
{
    std::vector<uint16_t> xs, ys;
    std::vector<int64_t> ts;
    std::vector<int8_t> ps;
    for (const auto& e : events) {
        xs.push_back(e.x);
        ys.push_back(e.y);
        ts.push_back(int64_t(e.timestamp));
        ps.push_back(e.polarity ? 1 : -1);
    }
    ps.resize(ps.size() - drop);
    return f.dataset("/events/x", H5T_NATIVE_UINT16, xs, 1, filter) &&
           f.dataset("/events/y", H5T_NATIVE_UINT16, ys, 1, filter) &&
           f.dataset("/events/t", H5T_NATIVE_INT64, ts, 1, filter) &&
           f.dataset("/events/p", H5T_NATIVE_INT8, ps, 1, filter);
}

TEST(Hdf5Layouts, MatrixOfFloatsWithTimesInSeconds)
{
    ScratchDir dir;
    const std::string path = dir.path("m.h5");
    {
        H5File f(path);
        std::vector<double> rows;
        for (const auto& e : kEvents)
            for (double v : {double(e.x), double(e.y), double(e.timestamp) / 1e6, e.polarity ? 1.0 : -1.0})
                rows.push_back(v);
        ASSERT_TRUE(f.dataset("/davis/left/events", H5T_NATIVE_DOUBLE, rows, 4));
    }
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), kEvents);
    EXPECT_EQ(opened.reader->getFormat().header.at("time unit"), "s (converted to us)");
}

TEST(Hdf5Layouts, ColumnsCompressedWithTheBloscPlugin)
{
    if (H5Zfilter_avail(32001) <= 0) GTEST_SKIP() << "the Blosc filter plugin is not installed";
    ScratchDir dir;
    const std::string path = dir.path("b.h5");
    const auto events = makeEvents(5000);  // enough for the filter to shrink the chunks
    {
        H5File f(path);
        ASSERT_TRUE(writeColumns(f, 32001, 0, events));
    }
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), events);
    // Smaller than the 13 bytes per event it holds: the chunks went through the filter.
    EXPECT_LT(std::filesystem::file_size(path), events.size() * 13);
}

TEST(Hdf5Layouts, GeometryAttributesClipAndCount)
{
    ScratchDir dir;
    const std::string path = dir.path("g.h5");
    {
        H5File f(path);
        ASSERT_TRUE(writeColumns(f, 0));
        f.attribute("/events", "width", 640);
        f.attribute("/events", "height", 480);
    }
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(opened.reader->getWidth(), 640);
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>({kEvents[0], kEvents[1], kEvents[3]}));
    EXPECT_EQ(opened.reader->getEventCount(), 3u);
    EXPECT_EQ(opened.reader->getFormat().header.at("clipped events"), "1");
}

TEST(Hdf5Layouts, DatasetsOfUnequalLengthAreReadToTheShortest)
{
    ScratchDir dir;
    const std::string path = dir.path("u.h5");
    {
        H5File f(path);
        ASSERT_TRUE(writeColumns(f, 0, 1));
    }
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>(kEvents.begin(), kEvents.end() - 1));
    EXPECT_EQ(opened.reader->getWidth(), 701);  // the extent
    EXPECT_TRUE(opened.reader->getFormat().header.count("datasets of unequal length"));
}

TEST(Hdf5Layouts, SignedAndFloatCoordinatesOutOfRangeAreClamped)
{
    ScratchDir dir;
    const std::string path = dir.path("c.h5");
    {
        H5File f(path);
        ASSERT_TRUE(f.dataset("/events/x", H5T_NATIVE_INT16, std::vector<int16_t>{-3, 5, 7}));
        ASSERT_TRUE(f.dataset("/events/y", H5T_NATIVE_DOUBLE, std::vector<double>{1.0, -2.0, 70000.0}));
        ASSERT_TRUE(f.dataset("/events/t", H5T_NATIVE_INT64, std::vector<int64_t>{10, 20, 30}));
        ASSERT_TRUE(f.dataset("/events/p", H5T_NATIVE_INT8, std::vector<int8_t>{1, -1, 0}));
    }
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    // y 70000 becomes 65535, beyond any geometry of 16 bits: clipped and counted.
    EXPECT_EQ(readAll(*opened.reader), std::vector<Event2D>({{0, 1, 1, 10}, {5, 0, 0, 20}}));
    EXPECT_EQ(opened.reader->getEventCount(), 2u);
    EXPECT_EQ(opened.reader->getFormat().header.at("clipped events"), "1");
}

TEST(Hdf5Layouts, NoEventDatasetsIsAClearError)
{
    ScratchDir dir;
    const std::string path = dir.path("n.h5");
    {
        H5File f(path);
        ASSERT_TRUE(f.dataset("/images/image0", H5T_NATIVE_UINT8, std::vector<uint8_t>(16, 1)));
    }
    auto opened = openRecording(path);
    EXPECT_FALSE(opened.reader);
    EXPECT_NE(opened.error.find("no event datasets"), std::string::npos) << opened.error;
}

// A file is read in a child process before it is trusted (Hdf5Reader.h): the
// recording found that way is the one an in-process read finds, with the
// child's pass over the events (times, clipped events, the events' extent).
TEST(Hdf5Isolation, ChildCheckedAndInProcessReadsAgree)
{
    using orvane::formats::Hdf5Reader;
    ScratchDir dir;
    const std::string stated = dir.path("stated.h5"), extent = dir.path("extent.h5");
    {
        H5File f(stated);
        ASSERT_TRUE(writeColumns(f, 0, 1));  // unequal lengths, a note in the header
        f.attribute("/events", "width", 640);
        f.attribute("/events", "height", 480);
    }
    {
        H5File f(extent);
        std::vector<int64_t> rows;
        for (const auto& e : kEvents)
            for (int64_t v : {int64_t(e.timestamp), int64_t(e.x), int64_t(e.y), int64_t(e.polarity)})
                rows.push_back(v);
        ASSERT_TRUE(f.dataset("/events", H5T_NATIVE_INT64, rows, 4));
    }
    for (const std::string& path : {stated, extent}) {
        SCOPED_TRACE(path);
        Hdf5Reader checked(path), inProcess(path, Hdf5Reader::Isolation::InProcess);
        ASSERT_TRUE(checked.open()) << checked.error();
        ASSERT_TRUE(inProcess.open()) << inProcess.error();
        uint64_t first[2] = {}, last[2] = {};
        checked.getStartTimestamp(first[0]);
        inProcess.getStartTimestamp(first[1]);
        checked.getEndTimestamp(last[0]);
        inProcess.getEndTimestamp(last[1]);
        EXPECT_EQ(first[0], first[1]);
        EXPECT_EQ(last[0], last[1]);
        EXPECT_EQ(checked.getEventCount(), inProcess.getEventCount());
        EXPECT_EQ(checked.getWidth(), inProcess.getWidth());
        EXPECT_EQ(checked.getHeight(), inProcess.getHeight());
        EXPECT_EQ(checked.getFormat().header, inProcess.getFormat().header);
        EXPECT_EQ(readAll(checked), readAll(inProcess));
    }
    Hdf5Reader checked(stated);
    ASSERT_TRUE(checked.open());
    EXPECT_EQ(checked.getEventCount(), 2u);  // the event at x 700 is clipped
    EXPECT_EQ(checked.getFormat().header.at("clipped events"), "1");
}

// A file on which the library never returns: the child reading it is killed
// after the time limit and the file refused with a message that says so;
// the next file opens as usual. (A test hook stands for such a file: the
// child waits for good before it reads.)
TEST(Hdf5Isolation, AChildStillReadingAfterTheTimeLimitIsEndedAndTheFileRefused)
{
    using orvane::formats::Hdf5Reader;
    ScratchDir dir;
    const std::string path = dir.path("never.h5");
    {
        H5File f(path);
        ASSERT_TRUE(writeColumns(f, 0, 0));
    }
    Hdf5Reader::setChildHookForTests(
        [] {
            for (;;) pause();
        },
        std::chrono::milliseconds(300));
    Hdf5Reader stuck(path);
    const bool opened = stuck.open();
    Hdf5Reader::setChildHookForTests({}, std::chrono::milliseconds(0));
    EXPECT_FALSE(opened);
    EXPECT_EQ(stuck.error(),
              "the HDF5 library was still reading this file after 1 s; the check was stopped (the file is "
              "probably damaged)");
    EXPECT_EQ(stuck.getEventCount(), 0u);

    Hdf5Reader again(path);
    EXPECT_TRUE(again.open()) << again.error();
    EXPECT_EQ(again.getEventCount(), kEvents.size());
}

TEST(Hdf5Isolation, TheTimeLimitGrowsWithTheFile)
{
    using orvane::formats::Hdf5Reader;
    EXPECT_EQ(Hdf5Reader::childTimeLimit(0), std::chrono::seconds(30));
    EXPECT_EQ(Hdf5Reader::childTimeLimit(1000000000), std::chrono::seconds(130));  // 1 GB
}

}  // namespace
