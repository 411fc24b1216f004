/*
 * Bridges records and NumPy: builds the 16-byte record dtype, wraps record blocks in arrays whose
 * capsule holds the block's owner, and locates the integer fields t, x, y and p of any structured
 * event array. The located fields are later read straight from the raw bytes at any width and byte
 * order, with no GIL.
 */
#include "python/eventArrays.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace py = pybind11;

namespace orvane::python {

// Explicit offsets and itemsize match EventRecord's static_asserts; bytes 13 to 15 belong to no
// field.
py::dtype eventDtype()
{
    py::dict fields;
    fields["names"] = py::make_tuple("t", "x", "y", "p");
    fields["formats"] = py::make_tuple("<i8", "<i2", "<i2", "u1");
    fields["offsets"] = py::make_tuple(0, 8, 10, 12);
    fields["itemsize"] = 16;
    return py::dtype::from_args(fields);
}

py::array toArray(RecordBlock block)
{
    // A heap copy of the owner lives in the capsule; when NumPy frees the array the capsule
    // deletes it, dropping that reference to the block's memory.
    auto* owner = new std::shared_ptr<void>(std::move(block.owner));
    py::capsule keep(owner, [](void* p) { delete static_cast<std::shared_ptr<void>*>(p); });
    return py::array(eventDtype(), {py::ssize_t(block.count)}, {py::ssize_t(sizeof(EventRecord))},
                     block.records, keep);
}

// The field's bytes are copied out, so records need no alignment; they are reversed for a foreign
// byte order, then widened with sign extension when signed. The bytes FF FF of a 2-byte field give
// -1 when signed, 65535 when unsigned.
int64_t FieldReader::operator()(const unsigned char* record) const
{
    unsigned char bytes[8];
    std::memcpy(bytes, record + offset, size);
    if (swap) std::reverse(bytes, bytes + size);
    switch (size) {
        case 1:
            return isSigned ? int64_t(int8_t(bytes[0])) : int64_t(bytes[0]);
        case 2: {
            uint16_t v;
            std::memcpy(&v, bytes, 2);
            return isSigned ? int64_t(int16_t(v)) : int64_t(v);
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            return isSigned ? int64_t(int32_t(v)) : int64_t(v);
        }
        default: {
            uint64_t v;
            std::memcpy(&v, bytes, 8);
            // Unsigned times beyond int64 are refused as negative.
            return int64_t(v);
        }
    }
}

namespace {

FieldReader fieldReader(const py::array& events, const char* name)
{
    py::object fields = events.dtype().attr("fields");
    if (!fields.contains(name))
        throw py::value_error(std::string("events have no field \"") + name + "\" (need t, x, y and p)");
    py::tuple field = fields[py::str(name)];
    py::dtype type = field[0].cast<py::dtype>();
    const char kind = type.kind();
    const size_t size = size_t(type.itemsize());
    // Bools ('b') are read as unsigned integers; floats and other widths are refused.
    if ((kind != 'i' && kind != 'u' && kind != 'b') || (size != 1 && size != 2 && size != 4 && size != 8))
        throw py::value_error(std::string("field \"") + name + "\" must hold integers (it holds " +
                              py::str(type).cast<std::string>() + ")");
    FieldReader r;
    r.offset = field[1].cast<size_t>();
    r.size = size;
    r.isSigned = kind == 'i';
    const char order = type.attr("byteorder").cast<std::string>()[0];
    const bool little = py::module_::import("sys").attr("byteorder").cast<std::string>() == "little";
    // Only an explicit '<' or '>' that differs from the machine's order swaps; '=' and '|' never
    // do.
    r.swap = size > 1 && ((order == '>' && little) || (order == '<' && !little));
    return r;
}

}  // namespace

EventFields eventFields(const py::array& events, bool needTime)
{
    if (events.dtype().attr("fields").is_none() || events.ndim() != 1)
        throw py::value_error(std::string("events must be a one-dimensional structured array with fields ") +
                              (needTime ? "t, x, y and p" : "x, y and p (and t)"));
    EventFields f;
    // t is located only when required or present.
    f.hasTime = needTime || events.dtype().attr("fields").contains("t");
    if (f.hasTime) f.t = fieldReader(events, "t");
    f.x = fieldReader(events, "x");
    f.y = fieldReader(events, "y");
    f.p = fieldReader(events, "p");
    f.base = static_cast<const unsigned char*>(events.data());
    // The stride is taken as NumPy gives it, so non-contiguous views are read where they lie.
    f.stride = events.strides(0);
    f.count = size_t(events.shape(0));
    return f;
}

}  // namespace orvane::python
