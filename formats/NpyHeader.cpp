/*
 * Checks the NumPy magic, reads the length field for the file's version and parses the Python dict
 * literal that follows into PyValue trees with a small recursive-descent parser. parseNpyHeader
 * then takes fortran_order, shape and descr from that dict. It turns descr either into one scalar
 * type or into a list of fields whose offsets are packed back to back in order. parseNpyType
 * handles each type string in both cases. Caps on header size, nesting depth, string length, list
 * length and integer size bound the work on any input.
 */
#include "formats/NpyHeader.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace orvane::formats {
namespace {

const uint8_t kMagic[6] = {0x93, 'N', 'U', 'M', 'P', 'Y'};
// Cap on the header length field, checked before any parsing.
constexpr uint64_t kMaxHeaderBytes = uint64_t(1) << 20;
// Deepest nesting of lists and tuples that parseValue accepts; the values of the top-level dict
// start at depth 0.
constexpr int kMaxDepth = 16;

// A value of the header's Python literal.
struct PyValue {
    enum Kind { None, Bool, Int, String, List } kind = None;  // tuples are lists
    bool boolean = false;
    uint64_t integer = 0;
    std::string text;
    std::vector<PyValue> items;
    std::map<std::string, PyValue> dict;  // for the top-level dict only
};

// Recursive-descent parser of the literal subset NumPy writes.
class PyParser {
public:
    PyParser(const char* b, const char* e) : p(b), end(e) {}

    // Accepts {key: value, ...} with string keys and an optional trailing comma, and a repeated
    // key keeps its last value. Nothing after the closing brace is looked at, so the header's
    // padding spaces and newline are ignored.
    bool parseDict(std::map<std::string, PyValue>& out)
    {
        skip();
        if (!eat('{')) return false;
        for (;;) {
            skip();
            if (eat('}')) return true;
            PyValue key, value;
            if (!parseValue(key, 0) || key.kind != PyValue::String) return false;
            skip();
            if (!eat(':') || !parseValue(value, 0)) return false;
            out[key.text] = std::move(value);
            skip();
            if (eat(',')) continue;
            skip();
            if (eat('}')) return true;
            return false;
        }
    }

private:
    bool parseValue(PyValue& v, int depth)
    {
        // Bounds the recursion, so deeply nested brackets fail instead of running the stack down.
        if (depth > kMaxDepth) return false;
        skip();
        if (p == end) return false;
        const char c = *p;
        if (c == '\'' || c == '"') {
            ++p;
            v.kind = PyValue::String;
            while (p != end && *p != c) {
                // A backslash keeps the next character as it is, so an escaped quote does not end
                // the string; no escape sequence is translated.
                if (*p == '\\' && p + 1 != end) ++p;
                v.text.push_back(*p++);
                if (v.text.size() > 4096) return false;
            }
            return eat(c);
        }
        if (c == '(' || c == '[') {
            const char close = c == '(' ? ')' : ']';
            ++p;
            v.kind = PyValue::List;
            for (;;) {
                skip();
                if (eat(close)) return true;
                if (v.items.size() >= 4096) return false;
                v.items.emplace_back();
                if (!parseValue(v.items.back(), depth + 1)) return false;
                skip();
                if (eat(',')) continue;
                skip();
                // Without a comma the next token must be the closing bracket, so "(3 4)" fails
                // while "(3,)" gives a one-item list.
                return eat(close);
            }
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = PyValue::Int;
            while (p != end && std::isdigit(static_cast<unsigned char>(*p))) {
                // Refuses any digit that could overflow: above (2^64 - 10) / 10, the next value *
                // 10 + 9 could pass 2^64 - 1.
                if (v.integer > (~uint64_t(0) - 9) / 10) return false;
                v.integer = v.integer * 10 + uint64_t(*p++ - '0');
            }
            // A Python 2 long suffix such as "3L" is accepted and dropped.
            if (p != end && (*p == 'L' || *p == 'l')) ++p;
            return true;
        }
        if (word("True")) {
            v.kind = PyValue::Bool;
            v.boolean = true;
            return true;
        }
        if (word("False")) {
            v.kind = PyValue::Bool;
            return true;
        }
        // None leaves kind as None; any other token fails.
        return word("None");
    }

    bool word(const char* w)
    {
        const size_t n = std::strlen(w);
        if (size_t(end - p) < n || std::strncmp(p, w, n) != 0) return false;
        p += n;
        return true;
    }
    bool eat(char c)
    {
        if (p == end || *p != c) return false;
        ++p;
        return true;
    }
    void skip()
    {
        while (p != end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    }

    const char* p;
    const char* end;
};

}  // namespace

bool hasNpyMagic(const uint8_t* data, size_t size)
{
    // Only the six magic bytes are compared; parseNpyHeader reads the version bytes.
    return size >= 6 && std::memcmp(data, kMagic, 6) == 0;
}

bool parseNpyType(const std::string& text, NpyType& type)
{
    size_t i = 0;
    type = NpyType{};
    // Optional byte-order mark: '>' and '!' mean big-endian, while '<', '|' and '=' leave
    // bigEndian false.
    if (i < text.size() && std::strchr("<>|=!", text[i])) {
        type.bigEndian = text[i] == '>' || text[i] == '!';
        ++i;
    }
    if (i >= text.size()) return false;
    type.kind = text[i++];
    // '?' becomes kind 'b' of one byte, with nothing allowed after it.
    if (type.kind == '?') {
        type.kind = 'b';
        type.size = 1;
        return i == text.size();
    }
    if (!std::strchr("iufbV", type.kind) || i >= text.size()) return false;
    uint64_t size = 0;
    for (; i < text.size(); ++i) {
        // The size digits are capped so the running value cannot overflow. For example, "<i8"
        // gives kind 'i', size 8, little-endian.
        if (!std::isdigit(static_cast<unsigned char>(text[i])) || size > 1000000) return false;
        size = size * 10 + uint64_t(text[i] - '0');
    }
    type.size = uint32_t(size);
    if (type.kind == 'V') return size > 0;
    if (type.kind == 'f') return size == 4 || size == 8;
    if (type.kind == 'b') return size == 1;
    // Kinds 'i' and 'u' must be 1, 2, 4 or 8 bytes, while 'V' accepts any positive size.
    return size == 1 || size == 2 || size == 4 || size == 8;
}

bool parseNpyHeader(const uint8_t* data, size_t size, NpyHeader& header, std::string& error)
{
    header = NpyHeader{};
    // The size check also covers the version byte and the two-byte length that are read next.
    if (!hasNpyMagic(data, size) || size < 10) {
        error = "not a NumPy file (no \\x93NUMPY magic)";
        return false;
    }
    const uint8_t major = data[6];
    uint64_t length = 0, start = 0;
    // Version 1 stores a 16-bit little-endian length at bytes 8-9, and versions 2 and 3 store a
    // 32-bit one at bytes 8-11. For example, bytes 0x76 0x00 give length 118 and data at 10 + 118
    // = 128.
    if (major == 1) {
        length = uint64_t(data[8]) | uint64_t(data[9]) << 8;
        start = 10;
    } else if (major == 2 || major == 3) {
        if (size < 12) {
            error = "NumPy header truncated";
            return false;
        }
        length =
            uint64_t(data[8]) | uint64_t(data[9]) << 8 | uint64_t(data[10]) << 16 | uint64_t(data[11]) << 24;
        start = 12;
    } else {
        error = "NumPy format version " + std::to_string(major) + " is not supported";
        return false;
    }
    // The header must lie within the bytes passed in, which callers may cap below the file size.
    if (length > kMaxHeaderBytes || start + length > size) {
        error = "NumPy header length " + std::to_string(length) + " runs past the end of the file";
        return false;
    }
    // Because of the check above, dataOffset never exceeds size.
    header.dataOffset = start + length;
    std::map<std::string, PyValue> dict;
    PyParser parser(reinterpret_cast<const char*>(data + start),
                    reinterpret_cast<const char*>(data + start + length));
    if (!parser.parseDict(dict)) {
        error = "the NumPy header is not a dictionary this reader understands";
        return false;
    }
    auto descr = dict.find("descr"), order = dict.find("fortran_order"), shape = dict.find("shape");
    if (descr == dict.end() || order == dict.end() || shape == dict.end() ||
        order->second.kind != PyValue::Bool || shape->second.kind != PyValue::List) {
        error = "the NumPy header lacks descr, fortran_order or shape";
        return false;
    }
    header.fortranOrder = order->second.boolean;
    for (const PyValue& d : shape->second.items) {
        if (d.kind != PyValue::Int) {
            error = "the NumPy shape is not a tuple of integers";
            return false;
        }
        header.shape.push_back(d.integer);
    }
    if (descr->second.kind == PyValue::String) {
        if (!parseNpyType(descr->second.text, header.scalar)) {
            error = "NumPy element type '" + descr->second.text + "' is not supported";
            return false;
        }
        header.itemSize = header.scalar.size;
        return true;
    }
    if (descr->second.kind != PyValue::List || descr->second.items.empty()) {
        error = "the NumPy descr is neither a type nor a list of fields";
        return false;
    }
    header.structured = true;
    // Fields are packed with no alignment. The descr [('t','<i8'), ('x','<i2'), ('y','<i2'),
    // ('p','|u1'), ('','|V3')] gives offsets 0, 8, 10, 12 and 13 and an itemSize of 16.
    uint64_t offset = 0;
    for (const PyValue& f : descr->second.items) {
        // A third item, when present, is the field's sub-array shape; any further items are
        // ignored.
        if (f.kind != PyValue::List || f.items.size() < 2 || f.items[0].kind != PyValue::String ||
            f.items[1].kind != PyValue::String) {
            error = "a NumPy record field is not a (name, type) pair (nested records are not supported)";
            return false;
        }
        NpyField field;
        field.name = f.items[0].text;
        if (!parseNpyType(f.items[1].text, field.type)) {
            error =
                "NumPy field '" + field.name + "' has type '" + f.items[1].text + "', which is not supported";
            return false;
        }
        uint64_t elements = 1;
        if (f.items.size() > 2) {
            if (f.items[2].kind != PyValue::List) {
                error = "NumPy field '" + field.name + "' has a shape that is not a tuple";
                return false;
            }
            for (const PyValue& d : f.items[2].items) {
                // Each dimension and the running product are capped at a million elements, so
                // elements * type size stays far from overflow.
                if (d.kind != PyValue::Int || d.integer > 1000000 || elements * d.integer > 1000000) {
                    error = "NumPy field '" + field.name + "' has a shape that is not supported";
                    return false;
                }
                elements *= d.integer;
            }
        }
        field.offset = offset;
        field.bytes = elements * field.type.size;
        offset += field.bytes;
        header.fields.push_back(field);
    }
    header.itemSize = offset;
    // A zero-byte record is refused, so readers can divide by itemSize.
    if (header.itemSize == 0) {
        error = "the NumPy record has no bytes";
        return false;
    }
    return true;
}

}  // namespace orvane::formats
