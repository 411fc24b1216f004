/*
 * Maps a .npy file, parses its header and describes each of t, x, y and p as a Column of offset,
 * stride and type, for either structured records or C- or Fortran-order N x 4 matrices. load then
 * makes one pass over every record to find the first and largest time and the coordinate extent,
 * from which IndexedEventReader takes the geometry and the clipped count. decode reads records
 * through these columns. When the layout is 16-byte records with the time first, it hands the run
 * to decodeTimeFirstRecords instead.
 */
#include "formats/NpyReader.h"

#include "formats/eventFieldNames.h"
#include "formats/timeFirstRecords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane::formats {
namespace {

// Enough bytes for parseNpyHeader's largest accepted header plus its 10- or 12-byte prefix.
constexpr size_t kMaxHeaderBytes = (size_t(1) << 20) + 16;

uint64_t loadBytes(const uint8_t* p, uint32_t size, bool bigEndian)
{
    uint64_t v = 0;
    if (bigEndian)
        for (uint32_t i = 0; i < size; ++i) v = (v << 8) | p[i];
    else
        for (uint32_t i = size; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// The value as a number; floats as they are.
double loadNumber(const uint8_t* p, const NpyType& t)
{
    const uint64_t bits = loadBytes(p, t.size, t.bigEndian);
    switch (t.kind) {
        case 'i': {
            // Sign-extends the low size bytes: for "<i2", bits 0xFFFF are shifted left by 48 and
            // back arithmetically, giving -1.
            const unsigned shift = 64 - 8 * t.size;
            return double(int64_t(bits << shift) >> shift);
        }
        case 'f':
            if (t.size == 4) {
                float f;
                const uint32_t b = uint32_t(bits);
                std::memcpy(&f, &b, 4);
                return double(f);
            } else {
                double d;
                std::memcpy(&d, &bits, 8);
                return d;
            }
        default:
            return double(bits);
    }
}

int64_t loadInteger(const uint8_t* p, const NpyType& t)
{
    if (t.kind == 'f') {
        const double d = loadNumber(p, t);
        // Non-finite floats and floats beyond about 9e18 become 0 instead of overflowing int64;
        // other floats are truncated toward zero.
        return std::isfinite(d) && std::fabs(d) < 9e18 ? int64_t(d) : 0;
    }
    const uint64_t bits = loadBytes(p, t.size, t.bigEndian);
    if (t.kind == 'i') {
        const unsigned shift = 64 - 8 * t.size;
        return int64_t(bits << shift) >> shift;
    }
    // Unsigned 8-byte values lose their top bit so the result stays non-negative as int64.
    return int64_t(bits & (t.size == 8 ? ~uint64_t(0) >> 1 : ~uint64_t(0)));
}

uint16_t coordinate(int64_t v)
{
    // Negative coordinates become 0 and large ones become 65535. Extent counts 65535 as at the
    // limit, so such events are clipped.
    return v < 0 ? 0 : v > 65535 ? 65535 : uint16_t(v);
}

std::string typeText(const NpyType& t)
{
    return std::string(1, t.size == 1 ? '|' : t.bigEndian ? '>' : '<') + t.kind + std::to_string(t.size);
}

}  // namespace

NpyReader::NpyReader(std::string path_) : path(std::move(path_)) {}

bool NpyReader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    if (!parseNpyHeader(file.data(), size_t(std::min<uint64_t>(file.size(), kMaxHeaderBytes)), header, error))
        return false;
    // dataOffset is at most the bytes passed to parseNpyHeader, which are at most the file size,
    // so this subtraction cannot wrap.
    const uint64_t dataBytes = file.size() - header.dataOffset;
    data = file.data() + header.dataOffset;
    uint64_t count = 0;
    const char* roleNames[] = {"t", "x", "y", "p"};
    if (header.structured) {
        if (header.shape.size() != 1) {
            error = "a NumPy record array of " + std::to_string(header.shape.size()) +
                    " dimensions (one expected)";
            return false;
        }
        bool found[4] = {};
        for (const NpyField& f : header.fields) {
            const int role = int(eventFieldOf(f.name));
            // The first field for each role wins, and fields that map to no role are skipped.
            if (role < 0 || found[role]) continue;
            // Raw-byte fields and sub-arrays (more bytes than one element) cannot hold a single
            // number.
            if (f.type.kind == 'V' || f.bytes != f.type.size) {
                error = "NumPy field '" + f.name + "' is not a number";
                return false;
            }
            found[role] = true;
            columns[role] = Column{f.offset, header.itemSize, f.type};
        }
        for (int r = 0; r < 4; ++r) {
            if (!found[r]) {
                error = std::string("the NumPy records have no ") + roleNames[r] + " field";
                return false;
            }
        }
        count = header.shape[0];
        const uint64_t whole = dataBytes / header.itemSize;
        // A file shorter than its shape is read up to its last whole record, and the shortfall is
        // noted in the header.
        if (whole < count) {
            info.header["truncated"] = std::to_string(count - whole) + " records missing";
            count = whole;
        }
    } else {
        if (header.shape.size() != 2 || header.shape[1] != 4 || header.scalar.kind == 'V') {
            error = "a plain NumPy array must be N x 4 numbers (t, x, y, p); this one is not";
            return false;
        }
        count = header.shape[0];
        const uint64_t size = header.scalar.size;
        // Fortran order stores each column whole, one after another, at offsets computed from the
        // full shape[0]. A short file therefore cannot be cut to whole rows and is refused.
        if (count > dataBytes / size / 4) {
            if (header.fortranOrder) {
                error = "the NumPy matrix is truncated";
                return false;
            }
            info.header["truncated"] = std::to_string(count - dataBytes / size / 4) + " rows missing";
            count = dataBytes / size / 4;
        }
        // For example, with "<i8" in C order, x sits at offset 8 with stride 32; in Fortran order
        // with 1000 rows, x starts at 8000 with stride 8.
        for (int r = 0; r < 4; ++r)
            columns[r] = header.fortranOrder
                             ? Column{uint64_t(r) * header.shape[0] * size, size, header.scalar}
                             : Column{uint64_t(r) * size, 4 * size, header.scalar};
        info.header["columns"] = "t, x, y, p";
    }
    const Column& t = columns[T];
    // The fast path needs exactly the layout npyEventHeader writes: 16-byte records, a
    // little-endian <i8 time at 0, two-byte little-endian x and y at 8 and 10, and a one-byte
    // integer p at 12.
    fastLayout = columns[T].stride == 16 && t.offset == 0 && t.type.kind == 'i' && t.type.size == 8 &&
                 !t.type.bigEndian && columns[X].offset == 8 && columns[Y].offset == 10 &&
                 columns[P].offset == 12 && columns[P].type.size == 1 && columns[P].type.kind != 'f';
    fastLayout = fastLayout && columns[X].type.kind == columns[Y].type.kind;
    for (int r : {X, Y})
        fastLayout = fastLayout && columns[r].type.size == 2 && !columns[r].type.bigEndian &&
                     (columns[r].type.kind == 'u' || columns[r].type.kind == 'i');
    info.encoding = "NPY";
    // Record width in bits for structured files, with the byte count capped at 1 MiB; plain
    // matrices report 0.
    info.wordSizeBits = header.structured ? uint32_t(8 * std::min<uint64_t>(header.itemSize, 1u << 20)) : 0;
    info.header["records"] = std::to_string(count);
    for (int r = 0; r < 4; ++r) info.header[std::string("type ") + roleNames[r]] = typeText(columns[r].type);
    info.header["time unit"] = t.type.kind == 'f' ? "s (converted to us)" : "us";
    if (header.fortranOrder) info.header["fortran order"] = "yes";
    info.records = count;
    info.dataSize = dataBytes;

    // One pass: first and largest time, extent.
    std::vector<Event2D> chunk(65536);
    uint64_t maxTime = 0;
    Extent extent;
    // decode always uses every record it is asked for, so at advances by got and the loop ends at
    // count.
    for (uint64_t at = 0; at < count;) {
        const uint64_t from = at;
        const size_t got = decode(at, size_t(std::min<uint64_t>(chunk.size(), count - at)), chunk.data());
        // Only the very first record sets firstTime. lastTime is the largest time anywhere,
        // because records need not be in time order.
        if (from == 0 && got) info.firstTime = chunk[0].timestamp;
        for (size_t i = 0; i < got; ++i) {
            maxTime = std::max(maxTime, chunk[i].timestamp);
            extent.add(chunk[i]);
        }
    }
    info.lastTime = maxTime;
    takeExtent(extent);
    // takeExtent has added the events at coordinate 65535 to info.clipped, so events leaves them
    // out.
    info.events = count - info.clipped;
    info.hasEvents = info.events > 0;
    return true;
}

uint64_t NpyReader::timeOf(const uint8_t* base, uint64_t i) const
{
    const Column& c = columns[T];
    const uint8_t* p = base + c.offset + i * c.stride;
    if (c.type.kind == 'f') {
        // Float times are seconds; for example, 0.0015 s becomes 1500 us after rounding.
        const double us = std::nearbyint(loadNumber(p, c.type) * 1e6);
        // NaN, negative and zero times give 0, and values of 1.8e19 us and above become 2^63 - 1.
        return std::isfinite(us) && us > 0 ? (us < 1.8e19 ? uint64_t(us) : ~uint64_t(0) >> 1) : 0;
    }
    const int64_t v = loadInteger(p, c.type);
    return v > 0 ? uint64_t(v) : 0;
}

uint64_t NpyReader::timeAt(uint64_t index)
{
    return timeOf(data, index);
}

size_t NpyReader::decode(uint64_t& index, size_t n, Event2D* out)
{
    const uint64_t end = index + n;
    if (fastLayout) {
        TimeFirstLayout layout;
        layout.signedXY = columns[X].type.kind == 'i';
        layout.signedPolarity = columns[P].type.kind == 'i';
        decodeTimeFirstRecords(data + index * 16, n, layout, out);
    } else {
        for (uint64_t i = index; i < end; ++i) {
            const Column& cx = columns[X];
            const Column& cy = columns[Y];
            const Column& cp = columns[P];
            const uint16_t x = coordinate(loadInteger(data + cx.offset + i * cx.stride, cx.type));
            const uint16_t y = coordinate(loadInteger(data + cy.offset + i * cy.stride, cy.type));
            // Any positive polarity value, integer or float, becomes 1; zero and negative values
            // become 0.
            const uint8_t p = loadNumber(data + cp.offset + i * cp.stride, cp.type) > 0 ? 1 : 0;
            *out++ = Event2D(x, y, p, timeOf(data, i));
        }
    }
    index = end;
    // Each of the n records yields one event here; clipping is left to IndexedEventReader.
    return n;
}

}  // namespace orvane::formats
