// The parts of the orvane module beyond recordings, each added to the module
// by its own file.
#pragma once

#include <pybind11/pybind11.h>

namespace orvane::python {

// orvane.render: frames of events as the viewer draws them (renderBindings.cpp).
void addRender(pybind11::module_& m);
// orvane.filters: the viewer's filter chain on arrays of events (filterBindings.cpp).
void addFilters(pybind11::module_& m);

}  // namespace orvane::python
