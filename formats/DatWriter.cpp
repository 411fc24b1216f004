/*
 * Writes DAT files. The header waits for the first append, because the first event's time becomes
 * time_offset_us and each record stores its time minus that offset in 32 bits. finish writes a
 * header with offset 0 when no event ever came. Each append packs x (14 bits), y (14 bits from bit
 * 14) and polarity (bit 28) into one word beside the time. It fails on coordinates or time steps
 * those fields cannot hold.
 */
#include "formats/DatWriter.h"

#include <cstring>

namespace orvane::formats {
namespace {

std::string datHeader(const WriterOptions& o, uint64_t offset)
{
    return "% Data file containing CD events\n% Version 2\n% Width " + std::to_string(o.width) +
           "\n% Height " + std::to_string(o.height) + "\n% time_offset_us " + std::to_string(offset) + "\n";
}

}  // namespace

bool DatWriter::begin(const std::string& temporaryPath, const WriterOptions& options_)
{
    options = options_;
    started = false;
    if (!out.open(temporaryPath)) return fail(out.error());
    return true;
}

bool DatWriter::append(const Event2D* first, const Event2D* last)
{
    if (!started) {
        // write never passes an empty batch, so first points to an event here.
        offset = previous = first->timestamp;
        // Type 0x0C with size 8 is the combination DatHeader takes as type and size bytes, so the
        // reader skips them.
        const uint8_t typeAndSize[2] = {0x0C, 8};
        if (!out.write(datHeader(options, offset)) || !out.write(typeAndSize, 2)) return fail(out.error());
        started = true;
    }
    buffer.resize(size_t(last - first) * 8);
    uint8_t* r = buffer.data();
    for (const Event2D* e = first; e != last; ++e, r += 8) {
        if (e->x > 0x3FFF || e->y > 0x3FFF)
            return fail("event at (" + std::to_string(e->x) + ", " + std::to_string(e->y) +
                        ") lies beyond what DAT records can address (16383)");
        // Times before the offset are refused, as are jumps of 2^31 us (about 35.8 minutes) or
        // more in either direction. Every accepted step is then under 2^31, so a backward jump
        // larger than that, which DatReader counts as a wrap, can only come from the 32-bit
        // truncation below.
        if (e->timestamp < offset ||
            (e->timestamp > previous && e->timestamp - previous >= (uint64_t(1) << 31)) ||
            (e->timestamp < previous && previous - e->timestamp >= (uint64_t(1) << 31)))
            return fail(
                "a step of more than 35 minutes between two events cannot be kept in DAT's 32-bit times");
        previous = e->timestamp;
        // Truncation keeps the low 32 bits: with offset 0, a time of 2^32 + 5 is stored as 5 and
        // restored by the reader's wrap count.
        const uint32_t t = uint32_t(e->timestamp - offset);
        const uint32_t w = uint32_t(e->x) | uint32_t(e->y) << 14 | uint32_t(e->polarity ? 1 : 0) << 28;
        std::memcpy(r, &t, 4);
        std::memcpy(r + 4, &w, 4);
    }
    if (!out.write(buffer.data(), buffer.size())) return fail(out.error());
    return true;
}

bool DatWriter::finish()
{
    if (!started) {
        const uint8_t typeAndSize[2] = {0x0C, 8};
        if (!out.write(datHeader(options, 0)) || !out.write(typeAndSize, 2)) return fail(out.error());
    }
    if (!out.close()) return fail(out.error());
    return true;
}

}  // namespace orvane::formats
