// The header of a NumPy .npy file: magic, version, and the Python dict
// literal with the record type ("descr"), "fortran_order" and "shape".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::formats {

// One scalar type of a record, as NumPy writes it ("<i8", "|u1", ">f4", "|b1").
struct NpyType {
    char kind = 0;           // 'i' signed, 'u' unsigned, 'f' float, 'b' bool, 'V' raw bytes
    uint32_t size = 0;       // bytes
    bool bigEndian = false;  // '>' (or '!')
};

struct NpyField {
    std::string name;  // empty for padding
    NpyType type;
    uint64_t offset = 0;  // within the record
    uint64_t bytes = 0;   // type.size times the elements of a sub-array
};

struct NpyHeader {
    bool structured = false;       // descr is a list of fields
    NpyType scalar;                // descr when it is one type
    std::vector<NpyField> fields;  // descr when structured, offsets packed in order
    uint64_t itemSize = 0;         // bytes per element (per record when structured)
    bool fortranOrder = false;
    std::vector<uint64_t> shape;
    uint64_t dataOffset = 0;  // first data byte
};

// True when the bytes start with the NumPy magic.
bool hasNpyMagic(const uint8_t* data, size_t size);

// Parses the header; false with the reason in error when it is not a
// header this reader understands.
bool parseNpyHeader(const uint8_t* data, size_t size, NpyHeader& header, std::string& error);

// Parses one type string ("<i8"); false when it is not one.
bool parseNpyType(const std::string& text, NpyType& type);

}  // namespace orvane::formats
