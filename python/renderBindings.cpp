// orvane.render: a frame of events drawn by the viewer's own drawing code
// (render::drawFrame), in any of its display modes and colour maps.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "python/bindings.h"
#include "python/eventArrays.h"
#include "render/DisplayMode.h"
#include "render/ModeDrawing.h"
#include "render/drawFrame.h"

namespace py = pybind11;

namespace orvane::python {

namespace {

// None for signed= or log= means the argument was not given. Any given value, even False, raises
// for a mode that ignores it: signed=False with mode "count" raises ValueError.
render::DisplaySettings displaySettings(const std::string& mode, const std::string& colormap, int64_t tauUs,
                                        std::optional<bool> signedSurface, std::optional<bool> logCount)
{
    render::DisplaySettings s;
    if (!render::parseDisplayMode(mode, s.mode))
        throw py::value_error("unknown mode \"" + mode + "\": polarity, on, off, time-surface or count");
    if (!render::parseColourMap(colormap, s.colourMap))
        throw py::value_error("unknown colormap \"" + colormap + "\": polarity, grey or viridis");
    // The upper bound is 1 << 32 = 4294967296.
    if (tauUs <= 0 || tauUs > (int64_t(1) << 32))
        throw py::value_error("tau_us must lie in 1..4294967296 (got " + std::to_string(tauUs) + ")");
    if (signedSurface && s.mode != render::DisplayMode::TimeSurface)
        throw py::value_error("signed= applies to the time-surface mode only");
    if (logCount && s.mode != render::DisplayMode::Count)
        throw py::value_error("log= applies to the count mode only");
    s.tauUs = uint64_t(tauUs);
    s.signedSurface = signedSurface.value_or(false);
    s.logCount = logCount.value_or(false);
    return s;
}

py::array_t<uint8_t> renderFrame(const py::array& events, int width, int height, const std::string& mode,
                                 const std::string& colormap, int64_t tauUs,
                                 std::optional<bool> signedSurface, std::optional<bool> logCount)
{
    // The bounds also keep the kept x and y below 65536, so the 16-bit casts below do not wrap.
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535)
        throw py::value_error("width and height must lie in 1..65535 (got " + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
    const render::DisplaySettings display = displaySettings(mode, colormap, tauUs, signedSurface, logCount);
    // Only the time surface reads t; the other modes store 0 as each event's time.
    const bool needTime = display.mode == render::DisplayMode::TimeSurface;
    const EventFields f = eventFields(events, needTime);
    // Allocated with the GIL held. Rows are contiguous, width * 3 bytes apart, which is the stride
    // passed to drawFrame.
    py::array_t<uint8_t> frame({py::ssize_t(height), py::ssize_t(width), py::ssize_t(3)});
    uint8_t* image = frame.mutable_data();
    std::string problem;
    {
        py::gil_scoped_release unlocked;
        // The events inside the frame; the drawing skips the others too, but
        // coordinates beyond 16 bits must not wrap into it.
        std::vector<orvane::Event2D> inside;
        inside.reserve(f.count);
        for (size_t i = 0; i < f.count && problem.empty(); ++i) {
            const unsigned char* record = f.record(i);
            const int64_t xi = f.x(record), yi = f.y(record);
            const int64_t ti = f.hasTime ? f.t(record) : 0;
            // A negative time ends the loop, and the frame is then not drawn; an event outside the
            // frame is skipped without an error.
            if (ti < 0) problem = "event " + std::to_string(i) + " has a negative time";
            if (xi < 0 || yi < 0 || xi >= width || yi >= height) continue;
            inside.emplace_back(uint16_t(xi), uint16_t(yi), uint8_t(f.p(record) != 0), uint64_t(ti));
        }
        if (problem.empty()) {
            // A new ModeDrawing is made for each call.
            render::ModeDrawing modes;
            render::drawFrame(image, size_t(width) * 3, width, height, inside.data(),
                              inside.data() + inside.size(), display, modes);
            const size_t pixels = size_t(width) * size_t(height);
            // Swaps the first and third byte of each pixel.
            for (size_t i = 0; i < pixels; ++i) std::swap(image[3 * i], image[3 * i + 2]);  // to RGB
        }
    }
    if (!problem.empty()) throw py::value_error(problem);
    return frame;
}

}  // namespace

void addRender(py::module_& m)
{
    // The defaults are a 1280 x 720 frame in polarity mode with viridis and tau_us 30000. signed
    // and log default to None so that displaySettings can tell whether they were given.
    m.def(
        "render", &renderFrame, py::arg("events"), py::arg("width") = 1280, py::arg("height") = 720,
        py::arg("mode") = "polarity", py::arg("colormap") = "viridis", py::arg("tau_us") = 30000,
        py::arg("signed") = py::none(), py::arg("log") = py::none(),
        "A (height, width, 3) uint8 RGB frame of events (a structured array with fields x, y, p, and t for\n"
        "the time surface) drawn by the viewer's own code, as orvane-raw render --mode draws a frame.\n\n"
        "mode: \"polarity\" (a grey background, one colour per polarity, the later event at a pixel over "
        "the\n"
        "earlier), \"on\" or \"off\" (those events alone), \"time-surface\" (each pixel exp(-(t_frame - "
        "t)/tau_us)\n"
        "of its latest event, t_frame the latest time among the events; signed=True makes off events\n"
        "negative) or \"count\" (events per pixel over the frame's largest; log=True: a logarithmic scale).\n"
        "colormap: \"polarity\", \"grey\" or \"viridis\" (the time surface and count modes). Events outside\n"
        "the frame are left out; events are drawn in array order (time order for the time surface).\n"
        "Raises ValueError for an unknown mode or colormap, a bad size or tau, or a negative time.");
}

}  // namespace orvane::python
