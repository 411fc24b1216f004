/*
 * Opens the driver's raw writer only when the first batch arrives, so that batch's first timestamp
 * becomes the offset. The offset is subtracted from every event and recorded in the header. finish
 * opens the file with offset zero when nothing was appended.
 */
#include "formats/RawEvtWriter.h"

namespace orvane::formats {

bool RawEvtWriter::begin(const std::string& temporaryPath, const WriterOptions& options_)
{
    path = temporaryPath;
    options = options_;
    return true;
}

bool RawEvtWriter::openAt(uint64_t offset_)
{
    offset = offset_;
    std::vector<std::pair<std::string, std::string>> extra;
    // A zero offset writes no header line; withTimeOffset treats a missing line and zero alike.
    if (offset) extra.emplace_back("time_offset_us", std::to_string(offset));
    if (!writer.open(path, RawEncoding::Evt3, options.width, options.height, extra))
        return fail(writer.error());
    return true;
}

bool RawEvtWriter::append(const Event2D* first, const Event2D* last)
{
    // Only the first batch sets the offset; events in later batches that are earlier than it are
    // refused below.
    if (!writer.isOpen() && !openAt(first->timestamp)) return false;
    shifted.assign(first, last);
    for (Event2D& e : shifted) {
        // 2047 is the largest coordinate this writer lets through to EVT 3.0.
        if (e.x > 2047 || e.y > 2047)
            return fail("event at (" + std::to_string(e.x) + ", " + std::to_string(e.y) +
                        ") lies beyond what EVT 3.0 can address (2047)");
        if (e.timestamp < offset)
            return fail("an event earlier than the recording's first cannot be written");
        e.timestamp -= offset;
    }
    writer.write(shifted);
    return true;
}

bool RawEvtWriter::finish()
{
    if (!writer.isOpen() && !openAt(0)) return false;
    if (!writer.close())
        return fail(writer.error().empty() ? "EVT 3.0 cannot express every event" : writer.error());
    return true;
}

}  // namespace orvane::formats
