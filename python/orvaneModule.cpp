// The orvane Python module: recordings of every format the viewer opens as
// NumPy arrays of event records, and the writers of orvane-raw convert.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "formats/EventWriter.h"
#include "python/RecordingSession.h"
#include "python/bindings.h"
#include "python/eventArrays.h"
#include "python/eventRecords.h"

namespace py = pybind11;
using orvane::python::eventDtype;
using orvane::python::EventRecord;
using orvane::python::OpenFailure;
using orvane::python::RecordBlock;
using orvane::python::RecordingSession;
using orvane::python::toArray;

namespace {

// Raises an OSError subclass built from (errno, message, path), so Python sets errno, strerror and
// filename on it. PyErr_SetObject sets the pending exception, and error_already_set carries it
// back through pybind11 to the Python caller.
[[noreturn]] void raiseOsError(PyObject* type, int error, const std::string& message, const std::string& path)
{
    py::object args = py::make_tuple(error, message, path);
    PyErr_SetObject(type, args.ptr());
    throw py::error_already_set();
}

// Turns an optional Python integer into microseconds. None gives the fallback, and a negative
// value raises ValueError naming the argument: start_us=-5 gives "start_us must not be negative
// (got -5)".
uint64_t microseconds(const std::optional<int64_t>& value, uint64_t otherwise, const char* name)
{
    if (!value) return otherwise;
    if (*value < 0)
        throw py::value_error(std::string(name) + " must not be negative (got " + std::to_string(*value) +
                              ")");
    // The sign check above keeps this cast from wrapping a negative number into a huge unsigned
    // time.
    return uint64_t(*value);
}

// A recording opened by orvane.open. The lock serialises the reader's calls,
// which run without the GIL.
class Recording {
public:
    // The reader is opened with the GIL released, so other Python threads run while the file is
    // probed. An OpenFailure becomes a Python exception.
    Recording(const std::string& path, std::optional<int> stream) : name(path)
    {
        try {
            // The release is scoped inside the try, so the GIL is already taken back when the
            // catch block builds Python exceptions.
            py::gil_scoped_release unlocked;
            session = std::make_unique<RecordingSession>(path, stream.value_or(-1));
        } catch (const OpenFailure& failure) {
            // The three OS-level kinds become the matching OSError subclass with its errno.
            // raiseOsError never returns, so those cases need no break. NotRecording, and any kind
            // not listed, ends in ValueError.
            switch (failure.kind) {
                case OpenFailure::NotFound:
                    raiseOsError(PyExc_FileNotFoundError, ENOENT, failure.message, path);
                case OpenFailure::IsDirectory:
                    raiseOsError(PyExc_IsADirectoryError, EISDIR, failure.message, path);
                case OpenFailure::NoPermission:
                    raiseOsError(PyExc_PermissionError, EACCES, failure.message, path);
                case OpenFailure::NotRecording:
                    break;
            }
            throw py::value_error(failure.message);
        }
    }

    // Each property goes through this with the GIL held, so use after close() raises ValueError
    // instead of dereferencing a null reader.
    const RecordingSession& open() const
    {
        if (!session) throw py::value_error("the recording " + name + " is closed");
        return *session;
    }

    // Runs f(session) with the GIL released and the reader locked.
    template <typename F>
    auto locked(F&& f)
    {
        // This check gives the plain "is closed" error with the GIL held. The check after the
        // mutex is taken catches a close() that ran while this thread waited without the GIL.
        open();
        // The GIL must be released before waiting on the mutex: close() takes the GIL back while
        // still holding the mutex, so waiting here with the GIL held would deadlock. On return,
        // the guard frees the mutex before the GIL is retaken.
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> hold(lock);
        if (!session) throw py::value_error("the recording " + name + " was closed meanwhile");
        // f runs without the GIL, so it must not touch Python objects; its result is returned to
        // the caller once the GIL is back.
        return f(*session);
    }

    // Waits for a call in progress, then drops the reader. The pointer is
    // taken with the GIL and the lock both held: the properties read it with
    // the GIL, the reading calls with the lock.
    void close()
    {
        {
            // Waits for the mutex without the GIL. Leaving the brace retakes the GIL while the
            // mutex is still held, so both are held when the pointer is moved out.
            py::gil_scoped_release unlocked;
            lock.lock();
        }
        // Moving out leaves session null, which open(), closed(), repr() and the second check in
        // locked() all treat as closed. A second close() moves a null pointer and the reset does
        // nothing.
        std::unique_ptr<RecordingSession> gone = std::move(session);
        lock.unlock();
        // The reader is destroyed with the mutex free and the GIL released, so closing the file
        // does not hold up other Python threads.
        py::gil_scoped_release unlocked;
        gone.reset();  // closes the file
    }
    bool closed() const { return !session; }

    py::dict info()
    {
        // The peak rate takes a pass over the whole recording: once.
        if (!peak) {
            // summary() runs under locked(). If it reports the recording unreadable, ValueError is
            // raised and peak stays empty, so the next info() tries again.
            const RecordingSummary summary = locked([](RecordingSession& s) { return s.summary(); });
            if (!summary.readable) throw py::value_error("cannot read " + name + ": " + summary.error);
            peak = summary;
        }
        // The remaining figures are read under the GIL alone, which close() also holds when it
        // clears the pointer.
        const RecordingSession& s = open();
        py::dict d;
        d["path"] = s.path();
        d["format"] = s.formatName();
        d["encoding"] = s.streamFormat().encoding;
        d["word_size_bits"] = s.streamFormat().wordSizeBits;
        d["width"] = s.width();
        d["height"] = s.height();
        d["start_us"] = s.startUs();
        d["end_us"] = s.endUs();
        // An empty recording reports a zero duration whatever its start and end hold. mean_rate
        // then stays 0.0 instead of dividing by zero.
        const uint64_t duration = s.eventCount() ? s.endUs() - s.startUs() : 0;
        d["duration_us"] = duration;
        d["event_count"] = s.eventCount();
        d["data_size"] = s.dataSize();
        // For example, 2,000,000 events over 500,000 us give 2e6 * 1e6 / 5e5 = 4,000,000 events
        // per second.
        d["mean_rate"] = duration ? double(s.eventCount()) * 1e6 / double(duration) : 0.0;
        // Events per second in the busiest window of RecordingSummary::kWindowUs
        // (or over the whole recording when it is shorter), its events and span.
        d["peak_rate"] = peak->peakRate;
        d["peak_count"] = peak->peakCount;
        d["peak_window_us"] = peak->peakSpan;
        d["header"] = s.streamFormat().header;
        return d;
    }

    std::string repr() const
    {
        if (!session) return "<orvane.Recording " + name + " (closed)>";
        return "<orvane.Recording " + name + ": " + session->formatName() + ", " +
               std::to_string(session->width()) + " x " + std::to_string(session->height()) + ", " +
               std::to_string(session->eventCount()) + " events>";
    }

private:
    // The path as given to open(), used in error messages and repr even after close().
    std::string name;
    std::unique_ptr<RecordingSession> session;
    // Serialises the reader's calls made through locked() and close().
    std::mutex lock;
    std::optional<RecordingSummary> peak;  // taken by the first info()
};

// Iterates over consecutive windows (slices) or chunks from the read position.
class EventIterator {
public:
    // The shared_ptr keeps the Recording alive as long as the iterator, even once Python drops its
    // own reference. byTime selects slices, where size is in microseconds, or chunks, where size
    // is in events.
    EventIterator(std::shared_ptr<Recording> r, bool byTime_, uint64_t size_)
        : recording(std::move(r)), byTime(byTime_), size(size_)
    {
    }
    py::array next()
    {
        // Once the end is reached, later calls raise StopIteration without touching the reader, so
        // they behave the same after close().
        if (done) throw py::stop_iteration();
        RecordBlock block;
        const bool more = recording->locked([&](RecordingSession& s) {
            // The uint32_t cast does not truncate because chunks() rejects n above 4294967295.
            return byTime ? s.nextSlice(size, block) : s.nextChunk(uint32_t(size), block);
        });
        // done latches at the first false from the reader, so the iterator stays exhausted.
        if (!more) {
            done = true;
            throw py::stop_iteration();
        }
        return toArray(std::move(block));
    }

private:
    std::shared_ptr<Recording> recording;
    bool byTime;
    uint64_t size;
    bool done = false;
};

// Takes the name from format= if given, else from the text after the last dot. "out/run.H5" gives
// "h5", which maps to Hdf5. "data.v2/events" has its last dot before its last slash, so it raises
// for a missing extension.
orvane::formats::OutputFormat outputFormat(const std::optional<std::string>& format, const std::string& path)
{
    using orvane::formats::OutputFormat;
    std::string name;
    if (format) {
        name = *format;
    } else {
        const size_t dot = path.find_last_of('.');
        const size_t slash = path.find_last_of('/');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            throw py::value_error("cannot tell the format from the name " + path +
                                  " (no extension): give format= (evt3, aedat4, dat, hdf5, npy, csv)");
        name = path.substr(dot + 1);
    }
    // Lower-casing also applies to format=, so "CSV" and "Raw" are accepted.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "evt3" || name == "raw") return OutputFormat::RawEvt3;
    if (name == "aedat4") return OutputFormat::Aedat4;
    if (name == "dat") return OutputFormat::Dat;
    if (name == "hdf5" || name == "h5") return OutputFormat::Hdf5;
    if (name == "npy") return OutputFormat::Npy;
    if (name == "csv") return OutputFormat::Csv;
    throw py::value_error("unknown format \"" + name + "\": evt3 (raw), aedat4, dat, hdf5 (h5), npy or csv");
}

// The events of a structured array with fields t, x, y and p (integers of any
// width and byte order), checked: times in order and not negative, pixels in
// the sensor, polarity 0 or not. Runs without the GIL once the fields are found.
std::vector<orvane::Event2D> eventsOf(const py::array& events, int width, int height)
{
    // Looking up the fields touches the Python array, so it is done before the GIL is released.
    const orvane::python::EventFields f = orvane::python::eventFields(events, true);
    std::vector<orvane::Event2D> out(f.count);
    // Holds the first error found. The loop stops there, and the exception is raised only after
    // the GIL is back, since Python exceptions cannot be built without it.
    std::string problem;
    {
        py::gil_scoped_release unlocked;
        int64_t previous = 0;
        for (size_t i = 0; i < f.count && problem.empty(); ++i) {
            const unsigned char* record = f.record(i);
            const int64_t ti = f.t(record), xi = f.x(record), yi = f.y(record), pi = f.p(record);
            const auto which = [i] { return "event " + std::to_string(i); };
            // Times 5 then 3 give "events must be in time order: event 1 at t=3 comes after t=5".
            // The i > 0 test keeps the first event from being compared with the initial 0.
            if (ti < 0)
                problem = which() + " has a negative time";
            else if (i > 0 && ti < previous)
                problem = "events must be in time order: " + which() + " at t=" + std::to_string(ti) +
                          " comes after t=" + std::to_string(previous);
            else if (xi < 0 || xi >= width || yi < 0 || yi >= height)
                problem = which() + " at (" + std::to_string(xi) + ", " + std::to_string(yi) +
                          ") lies outside " + std::to_string(width) + " x " + std::to_string(height);
            previous = ti;
            // For an event that passed the checks, x and y lie below width and height, which
            // writeEvents bounds to 65535, so the 16-bit casts keep their values. Any nonzero
            // polarity is stored as 1.
            out[i] = orvane::Event2D(uint16_t(xi), uint16_t(yi), uint8_t(pi != 0), uint64_t(ti));
        }
    }
    if (!problem.empty()) throw py::value_error(problem);
    return out;
}

void writeEvents(const std::string& path, const py::array& events, int width, int height,
                 const std::optional<std::string>& format)
{
    const orvane::formats::OutputFormat out = outputFormat(format, path);
    // The bounds match the uint16_t width and height of WriterOptions.
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535)
        throw py::value_error("width and height must lie in 1..65535 (got " + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
    std::vector<orvane::Event2D> list = eventsOf(events, width, height);
    const size_t slash = path.find_last_of('/');
    // "rec.raw" gives ".", "/rec.raw" gives "/", and "out/a/rec.raw" gives "out/a".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st;
    // A missing folder is reported as FileNotFoundError with ENOENT before anything is written,
    // instead of as a failure of the write itself.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        raiseOsError(PyExc_FileNotFoundError, ENOENT, "no such folder: " + folder, path);
    orvane::formats::WriterOptions options;
    options.width = uint16_t(width);
    options.height = uint16_t(height);
    std::string error;
    bool ok;
    {
        py::gil_scoped_release unlocked;
        // The writer works on the copied vector, not the NumPy array, so it can run without the
        // GIL.
        ok = orvane::formats::writeRecording(path, out, list, options, &error);
    }
    // The writer's failure text is reported as OSError with EIO, and the path is set as the
    // filename.
    if (!ok) raiseOsError(PyExc_OSError, EIO, "cannot write " + path + ": " + error, path);
}

}  // namespace

PYBIND11_MODULE(orvane, m)
{
    m.doc() =
        "Event camera recordings as NumPy arrays.\n\n"
        "orvane.open(path) opens a recording of any format the viewer reads (raw EVT 2.0, 2.1 and 3.0, AEDAT "
        "4,\n"
        "DAT, HDF5, NumPy, CSV); its events come as structured arrays of records t <i8 (microseconds),\n"
        "x <i2, y <i2, p u1, 16 bytes each. orvane.write(path, events, width, height) writes them in any of\n"
        "those formats.";
    // Exposes the record dtype that the reading calls produce.
    m.attr("EVENT_DTYPE") = eventDtype();
    orvane::python::addRender(m);
    orvane::python::addFilters(m);

    // The shared_ptr holder lets read, slices, chunks, seek and __enter__ receive the same owning
    // pointer that EventIterator keeps.
    py::class_<Recording, std::shared_ptr<Recording>>(m, "Recording",
                                                      "A recording opened by orvane.open; a context manager.")
        .def_property_readonly(
            "width", [](const Recording& r) { return r.open().width(); },
            "Sensor width in pixels (the file's, else the events' extent; 0 when unknown).")
        .def_property_readonly(
            "height", [](const Recording& r) { return r.open().height(); }, "Sensor height in pixels.")
        .def_property_readonly(
            "format", [](const Recording& r) { return r.open().formatName(); },
            "The file's format (\"raw EVT\", \"AEDAT 4\", \"DAT\", \"HDF5\", \"NumPy\", \"CSV\").")
        .def_property_readonly(
            "start_us", [](const Recording& r) { return r.open().startUs(); },
            "Time of the first event, microseconds.")
        .def_property_readonly(
            "end_us", [](const Recording& r) { return r.open().endUs(); },
            "Time of the last event (the largest time), microseconds.")
        .def_property_readonly(
            "event_count", [](const Recording& r) { return r.open().eventCount(); }, "Number of events.")
        .def_property_readonly(
            "position_us",
            [](Recording& r) { return r.locked([](RecordingSession& s) { return s.position(); }); },
            "The read position that slices() and chunks() go on from, microseconds.")
        .def_property_readonly("closed", &Recording::closed, "True once close() was called.")
        .def(
            "info", &Recording::info,
            "The recording's figures as a dict: path, format, encoding, word_size_bits, width, height, "
            "start_us,\n"
            "end_us, duration_us, event_count, data_size (bytes of event data), mean_rate (events/s),\n"
            "peak_rate (events/s in the busiest 33,333 us window, as the viewer's recording information and\n"
            "orvane-raw info give it), peak_count and peak_window_us (its events and span), and header (the\n"
            "file's keys and the reader's notes). The first call decodes the whole recording for the peak.")
        .def(
            "read",
            [](std::shared_ptr<Recording> r, std::optional<int64_t> start, std::optional<int64_t> end) {
                // The defaults 0 and the largest uint64_t cover the whole recording. end_us=50
                // with start_us=100 raises ValueError.
                const uint64_t from = microseconds(start, 0, "start_us");
                const uint64_t to = microseconds(end, std::numeric_limits<uint64_t>::max(), "end_us");
                if (to < from)
                    throw py::value_error("end_us (" + std::to_string(to) + ") lies before start_us (" +
                                          std::to_string(from) + ")");
                return toArray(r->locked([&](RecordingSession& s) { return s.read(from, to); }));
            },
            py::arg("start_us") = py::none(), py::arg("end_us") = py::none(),
            "The events of [start_us, end_us) (the whole recording by default) as one structured array that "
            "owns\n"
            "its memory and stays valid after the recording is closed. The read position moves to end_us (it "
            "stays\n"
            "where it was for a window that starts beyond the last event).")
        .def(
            "slices",
            [](std::shared_ptr<Recording> r, int64_t duration) {
                // r->open() raises at once for a closed recording, instead of at the first next().
                if (duration <= 0) throw py::value_error("duration_us must be positive");
                r->open();
                return EventIterator(r, true, uint64_t(duration));
            },
            py::arg("duration_us"),
            "An iterator over consecutive windows of duration_us from the read position (the start of the\n"
            "recording after open): one array per window, empty for a quiet one, up to the last event.")
        .def(
            "chunks",
            [](std::shared_ptr<Recording> r, int64_t n) {
                // The upper bound matches the uint32_t count that nextChunk takes.
                if (n <= 0 || n > int64_t(std::numeric_limits<uint32_t>::max()))
                    throw py::value_error("n_events must lie in 1..4294967295");
                r->open();
                return EventIterator(r, false, uint64_t(n));
            },
            py::arg("n_events"),
            "An iterator over consecutive chunks of n_events events in file order from the read position "
            "(the\n"
            "last one may be shorter).")
        .def(
            "seek",
            [](std::shared_ptr<Recording> r, int64_t t) {
                // t is always present here, so the fallback 0 never applies; only the negative
                // check has effect.
                const uint64_t to = microseconds(t, 0, "t_us");
                return r->locked([&](RecordingSession& s) { return s.seek(to); });
            },
            py::arg("t_us"),
            "Moves the read position to the first event at or after t_us; False (position unchanged) when "
            "t_us lies\n"
            "beyond the last event.")
        .def("close", &Recording::close, "Closes the file; arrays already read stay valid.")
        .def("__enter__", [](std::shared_ptr<Recording> r) { return r; })
        .def("__exit__", [](Recording& r, py::args) { r.close(); })
        .def("__repr__", &Recording::repr);

    py::class_<EventIterator>(m, "EventIterator", "Consecutive windows or chunks of a recording.")
        .def("__iter__", [](EventIterator& it) -> EventIterator& { return it; })
        .def("__next__", &EventIterator::next);

    m.def(
        "open",
        [](const std::string& path, std::optional<int> stream) {
            // A shared_ptr, matching the holder type of the Recording class.
            return std::make_shared<Recording>(path, stream);
        },
        py::arg("path"), py::arg("stream") = py::none(),
        "Opens the recording at path, choosing the reader by the file's content. stream: the event stream id "
        "of\n"
        "an AEDAT 4 file (default: its first event stream). Raises FileNotFoundError, IsADirectoryError,\n"
        "PermissionError, or ValueError for a file that is no recording this viewer reads.");
    m.def(
        "write", &writeEvents, py::arg("path"), py::arg("events"), py::arg("width"), py::arg("height"),
        py::arg("format") = py::none(),
        "Writes events (a structured array with fields t, x, y, p, in time order) to path as a recording of\n"
        "width x height pixels. format: evt3 (raw), aedat4, dat, hdf5, npy or csv; by default from the file\n"
        "name's extension. The file appears complete under its name or not at all. Raises ValueError for\n"
        "events the format cannot hold, FileNotFoundError for a missing folder, OSError when writing fails.");
}
