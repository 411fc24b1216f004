// NumPy arrays of events for the module's bindings: the record dtype, arrays
// over record blocks, and the integer fields of any structured array of
// events (t, x, y, p of any width and byte order).
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "python/RecordingSession.h"

namespace orvane::python {

// t <i8, x <i2, y <i2, p u1, padded to 16 bytes.
pybind11::dtype eventDtype();
// An array over the block's records; the array keeps the block's memory
// alive for as long as it (or a view of it) lives.
pybind11::array toArray(RecordBlock block);

// Where one integer field lies in each record of a structured array.
struct FieldReader {
    size_t offset = 0;
    size_t size = 0;
    bool isSigned = false;
    bool swap = false;

    int64_t operator()(const unsigned char* record) const;
};

// The fields of a one-dimensional structured array of events. Reading them
// needs no GIL once they are found (the caller keeps the array alive).
struct EventFields {
    bool hasTime = false;
    FieldReader t, x, y, p;
    const unsigned char* base = nullptr;
    pybind11::ssize_t stride = 0;
    size_t count = 0;

    const unsigned char* record(size_t i) const { return base + pybind11::ssize_t(i) * stride; }
};

// Finds the fields; t is required when needTime. Raises ValueError naming
// what is missing or not integer.
EventFields eventFields(const pybind11::array& events, bool needTime);

}  // namespace orvane::python
