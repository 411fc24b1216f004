// orvane.filters: the viewer's filter chain (filters/) on arrays of events.
// Each function runs the chain's own code over the events in array order
// and returns the passed events as a new array of records, and on request a
// mask of the input events that passed.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "filters/FilterChain.h"
#include "filters/HotPixelLearner.h"
#include "filters/HotPixelMask.h"
#include "filters/RegionFilter.h"
#include "python/bindings.h"
#include "python/eventArrays.h"

namespace py = pybind11;

namespace orvane::python {

namespace {

// The stages compact the events they pass to the front of a run and leave
// the polarity byte alone (they never read it). Runs of kRun events carry
// each event's place in the run in that byte, so that the events passed can
// be traced to their input events; the polarity itself is kept aside.
constexpr size_t kRun = 256;

// Events for the stages, indexed like the input array: their polarity byte carries their place in
// a kRun-event run, and the true polarity is kept aside.
struct FilterInput {
    std::vector<orvane::Event2D> events;  // polarity: the place in its run
    std::vector<uint8_t> polarity;        // 1 for any non-zero polarity
};

// The events of a structured array with fields t, x, y and p, in array
// order. Raises ValueError for a negative time or a coordinate that is no
// pixel of any sensor (outside 0..65535).
FilterInput filterInput(const py::array& events)
{
    // Fields are found with the GIL held since that queries Python; the loop below only reads raw
    // bytes.
    const EventFields f = eventFields(events, true);
    FilterInput in;
    std::string problem;
    {
        py::gil_scoped_release unlocked;
        in.events.resize(f.count);
        in.polarity.resize(f.count);
        for (size_t i = 0; i < f.count; ++i) {
            const unsigned char* record = f.record(i);
            const int64_t t = f.t(record), x = f.x(record), y = f.y(record);
            // Checked before narrowing to Event2D's unsigned 16-bit coordinates and unsigned time;
            // the first bad event stops the loop.
            if (t < 0 || x < 0 || y < 0 || x > 65535 || y > 65535) {
                problem = "event " + std::to_string(i) +
                          (t < 0 ? " has a negative time"
                                 : " at (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") has a coordinate outside 0..65535");
                break;
            }
            // Runs begin at multiples of kRun = 256, so i % kRun is the place in the run and fits
            // the byte: event 515 gets place 3 in the run from 512.
            in.events[i] = orvane::Event2D(uint16_t(x), uint16_t(y), uint8_t(i % kRun), uint64_t(t));
            in.polarity[i] = uint8_t(f.p(record) != 0);
        }
    }
    // Raised only after the GIL is taken back, since raising a Python exception needs it.
    if (!problem.empty()) throw py::value_error(problem);
    return in;
}

// Runs stage(first, last) -> end of the passed events over the input, run by
// run, without the GIL; returns the passed events as records (and the mask
// of passed input events when asked).
template <typename Stage>
py::object filterEvents(const py::array& events, bool returnMask, Stage&& stage)
{
    FilterInput in = filterInput(events);
    const size_t n = in.events.size();
    // The mask array is created while the GIL is held and then written through a raw pointer
    // without it; each entry starts false and only passed events set theirs.
    std::optional<py::array_t<bool>> mask;
    bool* passed = nullptr;
    if (returnMask) {
        mask.emplace(py::ssize_t(n));
        passed = mask->mutable_data();
        std::fill(passed, passed + n, false);
    }
    // The input vector itself becomes the result's memory, held by a shared_ptr so the RecordBlock
    // can own it.
    auto out = std::make_shared<std::vector<orvane::Event2D>>(std::move(in.events));
    size_t kept = 0;
    {
        py::gil_scoped_release unlocked;
        orvane::Event2D* all = out->data();
        // The records of the passed events are written over the input, at or
        // before the runs they come from.
        EventRecord* records = reinterpret_cast<EventRecord*>(static_cast<void*>(all));
        for (size_t start = 0; start < n; start += kRun) {
            orvane::Event2D* first = all + start;
            // Each run is at most kRun events, the last one shorter: 600 events make runs of 256,
            // 256 and 88.
            orvane::Event2D* end = stage(first, first + std::min(kRun, n - start));
            for (const orvane::Event2D* e = first; e != end; ++e) {
                const orvane::Event2D event = *e;
                // The stage left the polarity byte alone, so it still names the input index: place
                // 3 in the run from 512 is input 515.
                const size_t source = start + event.polarity;
                EventRecord r{};
                r.t = int64_t(event.timestamp);
                r.x = int16_t(event.x);
                r.y = int16_t(event.y);
                // The true polarity comes from the side vector, as 0 or 1.
                r.p = in.polarity[source];
                // Slot kept is never after the event being read, because kept counts only passed
                // events of this and earlier runs, and the event was first copied to a local, so
                // no unread event is overwritten.
                std::memcpy(static_cast<void*>(records + kept), &r, sizeof r);
                ++kept;
                if (passed) passed[source] = true;
            }
        }
        // A small result does not hold on to the input's memory.
        if (kept < n / 2) {
            // Example: n = 1001 gives n / 2 = 500, so 499 kept records are copied into a vector of
            // their own and the input's vector is freed when out is reassigned.
            auto smaller = std::make_shared<std::vector<orvane::Event2D>>(all, all + kept);
            out = std::move(smaller);
        }
    }
    RecordBlock block;
    block.records = reinterpret_cast<EventRecord*>(static_cast<void*>(out->data()));
    block.count = kept;
    block.owner = std::move(out);
    // The array's capsule now owns the vector, so the records live as long as the array.
    py::array result = toArray(std::move(block));
    // With return_mask the result is (passed, mask), otherwise the array alone.
    if (mask) return py::make_tuple(result, *mask);
    return std::move(result);
}

// The chain with the given settings over a width x height sensor.
py::object runChain(const py::array& events, int width, int height, const filters::FilterSettings& settings,
                    bool returnMask)
{
    // A new chain for each call, so refractory and activity history starts empty each time.
    filters::FilterChain chain(width, height);
    chain.setSettings(settings);
    return filterEvents(events, returnMask,
                        [&chain](orvane::Event2D* f, orvane::Event2D* l) { return chain.apply(f, l); });
}

void checkSize(int width, int height)
{
    // Sizes are kept to 1..65535 so every pixel coordinate fits the 16-bit fields.
    if (width <= 0 || width > 65535 || height <= 0 || height > 65535)
        throw py::value_error("width and height must lie in 1..65535 (got " + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
}

uint64_t nonNegative(int64_t value, const char* name)
{
    if (value < 0)
        throw py::value_error(std::string(name) + " must not be negative (got " + std::to_string(value) +
                              ")");
    // Refused before the cast, which would turn a negative value into a huge period.
    return uint64_t(value);
}

filters::Region region(int64_t x, int64_t y, int64_t w, int64_t h)
{
    // Checked in 64 bits before narrowing, so an out-of-range value raises instead of wrapping
    // into 16 bits.
    if (x < 0 || y < 0 || x > 65535 || y > 65535 || w < 1 || h < 1 || w > 65535 || h > 65535)
        throw py::value_error("the region must have x and y in 0..65535 and w and h in 1..65535 (got " +
                              std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " +
                              std::to_string(h) + ")");
    return {uint16_t(x), uint16_t(y), uint16_t(w), uint16_t(h)};
}

uint32_t neighbours(int64_t n)
{
    // 0..8 are the possible counts of a pixel's eight neighbours.
    if (n < 0 || n > 8) throw py::value_error("n must lie in 0..8 (got " + std::to_string(n) + ")");
    return uint32_t(n);
}

// A hot-pixel mask from a (height, width) array of booleans or bytes
// (non-zero: hot).
std::shared_ptr<const filters::HotPixelMask> maskOf(const py::array& array, int width, int height)
{
    const char kind = array.dtype().kind();
    // Only bool or one-byte unsigned is accepted; any other dtype raises TypeError before the
    // shape is checked.
    if (!(kind == 'b' || (kind == 'u' && array.dtype().itemsize() == 1)))
        throw py::type_error("the hot-pixel mask must be an array of bool or uint8 (it holds " +
                             py::str(array.dtype()).cast<std::string>() + ")");
    if (array.ndim() != 2 || array.shape(0) != height || array.shape(1) != width)
        throw py::value_error("the hot-pixel mask must have the shape (height, width) = (" +
                              std::to_string(height) + ", " + std::to_string(width) + "), got " +
                              py::str(array.attr("shape")).cast<std::string>());
    // ensure gives C-ordered uint8 data, converting bool and copying a non-contiguous array, so
    // pixel (x, y) sits at y * width + x.
    const auto bytes = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(array);
    auto mask = std::make_shared<filters::HotPixelMask>(width, height);
    const uint8_t* hot = bytes.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (hot[size_t(y) * size_t(width) + size_t(x)]) mask->setHot(x, y, true);
    return mask;
}

// Learns the mask from the events of [t0, t0 + spanUs), t0 the first
// event's time, as the viewer learns it from a recording's first span.
filters::HotPixelMask learnMask(const py::array& events, int width, int height, int64_t spanUs)
{
    // Zero would give the empty window [t0, t0).
    if (spanUs <= 0) throw py::value_error("span_us must be positive (got " + std::to_string(spanUs) + ")");
    FilterInput in = filterInput(events);
    // The GIL stays released for the rest of the function, the learner's work and the mask's
    // return included.
    py::gil_scoped_release unlocked;
    filters::HotPixelLearner learner(width, height);
    // Without events nothing is learned and the learner's mask is returned as created.
    if (in.events.empty()) return learner.mask();
    // t0 is the first event in array order, not the smallest time.
    const uint64_t from = in.events.front().timestamp;
    const uint64_t to = from + uint64_t(spanUs);
    std::vector<orvane::Event2D> span;
    // Every event in [t0, t0 + span) counts wherever it lies in the array: t0 = 5,000 with a span
    // of 1,000,000 gives [5,000, 1,005,000).
    std::copy_if(in.events.begin(), in.events.end(), std::back_inserter(span),
                 [from, to](const orvane::Event2D& e) { return e.timestamp >= from && e.timestamp < to; });
    learner.add(span.data(), span.data() + span.size());
    return learner.mask();
}

py::array_t<bool> maskArray(const filters::HotPixelMask& mask)
{
    // Shape (height, width), filled row by row: element i takes byte i of the mask's pixels,
    // non-zero becoming True.
    py::array_t<bool> out({py::ssize_t(mask.height()), py::ssize_t(mask.width())});
    bool* hot = out.mutable_data();
    const std::vector<uint8_t>& pixels = mask.pixels();
    for (size_t i = 0; i < pixels.size(); ++i) hot[i] = pixels[i] != 0;
    return out;
}

using HotPixelsArgument = std::variant<std::string, py::array>;
using ActivityArgument = std::variant<int64_t, std::pair<int64_t, int64_t>>;

// Each optional argument turns its stage on and None leaves it off; every setting is checked
// before the chain filters the events.
py::object chain(const py::array& events, int width, int height,
                 std::optional<std::tuple<int64_t, int64_t, int64_t, int64_t>> roi, bool flipX, bool flipY,
                 std::optional<HotPixelsArgument> hotPixels, std::optional<int64_t> refractoryUs,
                 std::optional<ActivityArgument> baf, bool returnMask)
{
    checkSize(width, height);
    filters::FilterSettings s;
    if (roi) {
        s.regionOn = true;
        s.region = region(std::get<0>(*roi), std::get<1>(*roi), std::get<2>(*roi), std::get<3>(*roi));
    }
    s.flipX = flipX;
    s.flipY = flipY;
    if (hotPixels) {
        s.hotPixelsOn = true;
        if (const std::string* name = std::get_if<std::string>(&*hotPixels)) {
            // Any string other than "auto" raises.
            if (*name != "auto")
                throw py::value_error("hot_pixels must be a (height, width) mask or \"auto\" (got \"" +
                                      *name + "\")");
            // "auto" learns from the first 1,000,000 us of these same events, which are then
            // filtered with that mask.
            s.hotPixels = std::make_shared<filters::HotPixelMask>(learnMask(events, width, height, 1000000));
        } else {
            s.hotPixels = maskOf(std::get<py::array>(*hotPixels), width, height);
        }
    }
    if (refractoryUs) {
        s.refractoryOn = true;
        s.refractoryUs = nonNegative(*refractoryUs, "refractory_us");
    }
    if (baf) {
        s.activityOn = true;
        // A bare T sets only the period and leaves the neighbour count at the settings' default;
        // (T, N) sets both.
        if (const int64_t* t = std::get_if<int64_t>(&*baf)) {
            s.activityUs = nonNegative(*t, "baf");
        } else {
            const auto& tn = std::get<std::pair<int64_t, int64_t>>(*baf);
            s.activityUs = nonNegative(tn.first, "baf's T");
            s.activityNeighbours = neighbours(tn.second);
        }
    }
    return runChain(events, width, height, s, returnMask);
}

}  // namespace

void addFilters(py::module_& m)
{
    py::module_ f = m.def_submodule(
        "filters",
        "The viewer's event filters on arrays of events (structured, fields t, x, y, p of any integer "
        "types).\n\n"
        "Each function takes the events in array order (the order a recording delivers them), runs the\n"
        "filter chain's own code over them and returns the passed events as a new array of\n"
        "orvane.EVENT_DTYPE (p: 1 for any non-zero polarity); with return_mask=True it returns\n"
        "(passed, mask), mask a boolean array of the input's length, True for each input event that\n"
        "passed. The refractory and background-activity filters start with no pixel history at each call.\n"
        "Events run without the GIL. The stages, in the chain's order: region of interest, flips, hot\n"
        "pixels, refractory period, background activity; with any stage on, events outside the\n"
        "width x height sensor are dropped.");

    // roi runs keepRegion alone rather than a FilterChain, so it takes no sensor size.
    f.def(
        "roi",
        [](const py::array& events, int64_t x, int64_t y, int64_t w, int64_t h, bool returnMask) {
            const filters::Region r = region(x, y, w, h);
            return filterEvents(events, returnMask, [r](orvane::Event2D* first, orvane::Event2D* last) {
                return filters::keepRegion(r, first, last);
            });
        },
        py::arg("events"), py::arg("x"), py::arg("y"), py::arg("w"), py::arg("h"), py::kw_only(),
        py::arg("return_mask") = false,
        "The events inside the rectangle x <= ev.x < x + w, y <= ev.y < y + h (sensor coordinates).");
    f.def(
        "flip",
        [](const py::array& events, int width, int height, bool x, bool y, bool returnMask) {
            checkSize(width, height);
            filters::FilterSettings s;
            s.flipX = x;
            s.flipY = y;
            return runChain(events, width, height, s, returnMask);
        },
        py::arg("events"), py::arg("width"), py::arg("height"), py::arg("x") = true, py::arg("y") = false,
        py::kw_only(), py::arg("return_mask") = false,
        "The events mirrored: x -> width - 1 - x (x=True), y -> height - 1 - y (y=True); events outside the\n"
        "sensor are dropped. With neither flip every event passes unchanged.");
    // Like flip, refractory and background_activity, this runs the whole chain with a single stage
    // on; the mask is checked against width and height before any event is read.
    f.def(
        "hot_pixels",
        [](const py::array& events, int width, int height, const py::array& mask, bool returnMask) {
            checkSize(width, height);
            filters::FilterSettings s;
            s.hotPixelsOn = true;
            s.hotPixels = maskOf(mask, width, height);
            return runChain(events, width, height, s, returnMask);
        },
        py::arg("events"), py::arg("width"), py::arg("height"), py::arg("mask"), py::kw_only(),
        py::arg("return_mask") = false,
        "The events of pixels that are not hot. mask: a (height, width) array of bool or uint8, non-zero\n"
        "(True) for a hot pixel, as learn_hot_pixels returns. Events outside the sensor are dropped.\n"
        "Raises TypeError for a mask of another type, ValueError for another shape.");
    // The learned mask comes back as a new (height, width) bool array, the form the hot_pixels
    // mask argument accepts.
    f.def(
        "learn_hot_pixels",
        [](const py::array& events, int width, int height, int64_t spanUs) {
            checkSize(width, height);
            return maskArray(learnMask(events, width, height, spanUs));
        },
        py::arg("events"), py::arg("width"), py::arg("height"), py::arg("span_us") = 1000000,
        "A (height, width) bool mask of hot pixels learned from the events of the span_us from the first\n"
        "event's time: a pixel is hot when its count is more than 10 times the mean count of the pixels\n"
        "that fired at least once, and at least 20.");
    f.def(
        "refractory",
        [](const py::array& events, int width, int height, int64_t periodUs, bool returnMask) {
            checkSize(width, height);
            filters::FilterSettings s;
            s.refractoryOn = true;
            s.refractoryUs = nonNegative(periodUs, "period_us");
            return runChain(events, width, height, s, returnMask);
        },
        py::arg("events"), py::arg("width"), py::arg("height"), py::arg("period_us") = 1000, py::kw_only(),
        py::arg("return_mask") = false,
        "An event passes when its pixel has no earlier passed event or that one lies more than period_us\n"
        "before it (t - t_last > period_us; an earlier time never passes). Events outside the sensor are\n"
        "dropped.");
    f.def(
        "background_activity",
        [](const py::array& events, int width, int height, int64_t tUs, int64_t n, bool returnMask) {
            checkSize(width, height);
            filters::FilterSettings s;
            s.activityOn = true;
            s.activityUs = nonNegative(tUs, "t_us");
            s.activityNeighbours = neighbours(n);
            return runChain(events, width, height, s, returnMask);
        },
        py::arg("events"), py::arg("width"), py::arg("height"), py::arg("t_us") = 10000, py::arg("n") = 1,
        py::kw_only(), py::arg("return_mask") = false,
        "An event passes when at least n of its 8 neighbouring pixels (not its own; none outside the\n"
        "sensor) hold a most recent event at t' with 0 <= t - t' <= t_us. Every event, passed or not,\n"
        "becomes its pixel's most recent event. Events outside the sensor are dropped.");
    // Binds chain above; its stage arguments default to None, so each stage is off unless given.
    f.def("chain", &chain, py::arg("events"), py::arg("width"), py::arg("height"),
          py::arg("roi") = py::none(), py::arg("flip_x") = false, py::arg("flip_y") = false,
          py::arg("hot_pixels") = py::none(), py::arg("refractory_us") = py::none(),
          py::arg("baf") = py::none(), py::kw_only(), py::arg("return_mask") = false,
          "The whole chain, as the viewer and orvane-raw run it: roi (x, y, w, h), then the flips, then\n"
          "hot_pixels (a (height, width) mask, or \"auto\": learned from the first second of the events), "
          "then\n"
          "the refractory period refractory_us, then background activity baf (T, or (T, N)). None leaves a\n"
          "stage off; with every stage off every event passes unchanged.");
}

}  // namespace orvane::python
