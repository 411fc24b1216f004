/*
 * Writes events as a structured .npy file. A header with a placeholder count comes first, then
 * 16-byte records are appended in batches, and finally the header is rewritten in place with the
 * final count.
 */
#include "formats/NpyWriter.h"

#include <cstring>

namespace orvane::formats {

std::string npyEventHeader(uint64_t count)
{
    // The count is padded to 20 digits' room so that the header keeps its length.
    std::string dict =
        "{'descr': [('t', '<i8'), ('x', '<i2'), ('y', '<i2'), ('p', '|u1'), ('', '|V3')], 'fortran_order': "
        "False, 'shape': (" +
        std::to_string(count) + ",), }";
    // Pads so the header length does not depend on the count: a uint64_t has at most 20 digits, so
    // the rewrite at finish covers exactly the same bytes.
    dict.append(20 - std::min<size_t>(20, std::to_string(count).size()), ' ');
    std::string head = std::string("\x93NUMPY\x01\x00", 8);
    // The 10-byte prefix, the dict and the newline are rounded up to a multiple of 64 bytes.
    const size_t total = (10 + dict.size() + 1 + 63) / 64 * 64;
    dict.append(total - 10 - dict.size() - 1, ' ');
    dict.push_back('\n');
    const uint16_t length = uint16_t(dict.size());
    head.push_back(char(length & 0xFF));
    head.push_back(char(length >> 8));
    return head + dict;
}

bool NpyWriter::begin(const std::string& temporaryPath, const WriterOptions&)
{
    count = 0;
    if (!out.open(temporaryPath) || !out.write(npyEventHeader(0))) return fail(out.error());
    return true;
}

bool NpyWriter::append(const Event2D* first, const Event2D* last)
{
    // Zero fill leaves the three bytes after p, at offsets 13 to 15, as zero, matching the '|V3'
    // padding field.
    buffer.assign(size_t(last - first) * 16, 0);
    uint8_t* r = buffer.data();
    for (const Event2D* e = first; e != last; ++e, r += 16) {
        // One out-of-range event fails the whole batch, and none of the batch is written.
        if (e->x > 32767 || e->y > 32767 || e->timestamp > uint64_t(INT64_MAX))
            return fail("event beyond what <i2 coordinates and <i8 times hold");
        const int64_t t = int64_t(e->timestamp);
        const int16_t x = int16_t(e->x), y = int16_t(e->y);
        std::memcpy(r, &t, 8);
        std::memcpy(r + 8, &x, 2);
        std::memcpy(r + 10, &y, 2);
        r[12] = e->polarity ? 1 : 0;
    }
    count += uint64_t(last - first);
    if (!out.write(buffer.data(), buffer.size())) return fail(out.error());
    return true;
}

bool NpyWriter::finish()
{
    const std::string header = npyEventHeader(count);
    if (!out.writeAt(0, header.data(), header.size()) || !out.close()) return fail(out.error());
    return true;
}

}  // namespace orvane::formats
