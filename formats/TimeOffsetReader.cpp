/*
 * Wraps a reader and adds offset to every timestamp it reports or returns, and subtracts it from
 * seek targets. A seek to before offset puts the inner reader at zero and keeps the gap in lead.
 * getCurrentTimestamp subtracts lead, and readNextSlice uses it up as empty slices before reading
 * from the inner reader again.
 */
#include "formats/TimeOffsetReader.h"

#include <cstdlib>
#include <limits>

namespace orvane::formats {

TimeOffsetReader::TimeOffsetReader(std::unique_ptr<DvsFileReader> inner_, uint64_t offset_)
    : inner(std::move(inner_)), offset(offset_)
{
}

void TimeOffsetReader::getStartTimestamp(uint64_t& timestamp)
{
    inner->getStartTimestamp(timestamp);
    timestamp += offset;
}

void TimeOffsetReader::getEndTimestamp(uint64_t& timestamp)
{
    inner->getEndTimestamp(timestamp);
    timestamp += offset;
}

bool TimeOffsetReader::seekTime(uint64_t timestamp)
{
    // Example: offset 1000, seek to 400, inner seeks to 0, lead becomes 600, and the current time
    // is 0 + 1000 - 600 = 400.
    const bool ok = inner->seekTime(timestamp > offset ? timestamp - offset : 0);
    if (ok) lead = timestamp < offset ? offset - timestamp : 0;
    return ok;
}

uint64_t TimeOffsetReader::getCurrentTimestamp()
{
    return inner->getCurrentTimestamp() + offset - lead;
}

std::shared_ptr<std::vector<Event2D>> TimeOffsetReader::shifted(
    std::shared_ptr<std::vector<Event2D>> events) const
{
    if (events)
        for (Event2D& e : *events) e.timestamp += offset;
    return events;
}

std::shared_ptr<std::vector<Event2D>> TimeOffsetReader::readNextSlice(uint64_t durationUs)
{
    if (lead == 0) return shifted(inner->readNextSlice(durationUs));
    // Example: lead 600 and a 250 µs window give an empty slice and lead 350; a following 500 µs
    // window reads 150 µs from the inner reader.
    if (durationUs < lead) {
        // The window ends before the first event: empty, unless the recording has none.
        if (inner->getEventCount() == 0) return nullptr;
        lead -= durationUs;
        return std::make_shared<std::vector<Event2D>>();
    }
    const uint64_t rest = durationUs - lead;
    lead = 0;
    return shifted(inner->readNextSlice(rest));
}

std::shared_ptr<std::vector<Event2D>> TimeOffsetReader::readNextEvents(uint32_t maxCount)
{
    auto events = shifted(inner->readNextEvents(maxCount));
    // Any non-empty batch means the position is past the gap, so the lead no longer applies.
    if (events && !events->empty()) lead = 0;
    return events;
}

std::unique_ptr<DvsFileReader> withTimeOffset(std::unique_ptr<DvsFileReader> reader)
{
    if (!reader) return reader;
    const RawEventStreamFormat f = reader->getFormat();
    auto it = f.header.find("time_offset_us");
    if (it == f.header.end()) return reader;
    char* end = nullptr;
    const unsigned long long offset = std::strtoull(it->second.c_str(), &end, 10);
    // The offset is ignored, and the reader returned unshifted, when there are no digits, any
    // trailing characters, a zero value, or a value above the uint64 maximum shifted right by two.
    if (end == it->second.c_str() || *end || offset == 0 ||
        offset > (std::numeric_limits<uint64_t>::max() >> 2))
        return reader;
    return std::make_unique<TimeOffsetReader>(std::move(reader), uint64_t(offset));
}

}  // namespace orvane::formats
