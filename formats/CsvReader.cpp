/*
 * Reads event text through a mapped file. load finds the layout in at most the first megabyte,
 * then walks every line once. That pass records the offset of every kCheckpointEvery-th record,
 * counts rows that fail to parse, and gathers the first time, the largest time and the extent.
 * decode resumes from a cursor pair (cursorIndex, cursorOffset). moveTo positions that cursor,
 * either stepping forward from where it is or restarting at the nearest checkpoint at or below the
 * target.
 */
#include "formats/CsvReader.h"

#include <algorithm>

namespace orvane::formats {

CsvReader::CsvReader(std::string path_) : path(std::move(path_)) {}

bool CsvReader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    text = reinterpret_cast<const char*>(file.data());
    const uint64_t size = file.size();
    // Layout detection sees at most the first 1 MiB, which is enough for the header and first row.
    if (!findCsvLayout(text, size_t(std::min<uint64_t>(size, uint64_t(1) << 20)), layout, error))
        return false;

    // One pass: the rows, their checkpoints, times and extent.
    uint64_t at = layout.dataStart, s = 0, e = 0, records = 0, bad = 0, maxTime = 0;
    Extent extent;
    bool first = true;
    CsvRow row;
    while (nextCsvLine(text, size, at, s, e)) {
        // Every non-comment line is a record, parseable or not, so checkpoint positions and decode
        // indices both count raw lines.
        if (records % kCheckpointEvery == 0) checkpoints.push_back(s);
        ++records;
        if (!parseCsvRow(text + s, text + e, layout, row)) {
            ++bad;
            continue;
        }
        // firstTime is the first parseable row's time, but lastTime is the largest time seen, not
        // the last row's.
        if (first) info.firstTime = row.t;
        first = false;
        maxTime = std::max(maxTime, row.t);
        extent.add(Event2D(row.x, row.y, row.p, row.t));
    }
    info.encoding = "CSV";
    info.header["time unit"] = layout.seconds ? "s (converted to us)" : "us";
    info.header["columns"] = layout.named ? "named by the header line" : "t, x, y, p";
    if (bad) info.header["rows skipped"] = std::to_string(bad);
    info.records = records;
    takeExtent(extent);
    // Rows that failed to parse are subtracted along with info.clipped.
    info.events = records - bad - info.clipped;
    info.hasEvents = info.events > 0;
    info.lastTime = maxTime;
    info.dataSize = size - std::min(size, layout.dataStart);
    cursorIndex = 0;
    // No checkpoints means no rows, so the cursor starts at the end of the text.
    cursorOffset = checkpoints.empty() ? size : checkpoints[0];
    return true;
}

void CsvReader::moveTo(uint64_t index)
{
    if (index == cursorIndex) return;
    // decode calls this only when checkpoints is non-empty, so size() - 1 cannot underflow.
    const uint64_t c = std::min<uint64_t>(index / kCheckpointEvery, checkpoints.size() - 1);
    // Keeps the cursor when it lies between the target's checkpoint and the target. For example, a
    // cursor at 1500 with index 1800 steps forward 300 lines, while a cursor at 2100 rewinds to
    // record 1024 and steps 776.
    if (!(cursorIndex <= index && cursorIndex >= c * kCheckpointEvery)) {
        cursorIndex = c * kCheckpointEvery;
        cursorOffset = checkpoints[c];
    }
    uint64_t s = 0, e = 0;
    while (cursorIndex < index && nextCsvLine(text, file.size(), cursorOffset, s, e)) ++cursorIndex;
}

size_t CsvReader::decode(uint64_t& index, size_t n, Event2D* out)
{
    if (index >= info.records || checkpoints.empty()) return 0;
    moveTo(index);
    size_t written = 0;
    uint64_t s = 0, e = 0;
    CsvRow row;
    // index advances for every record, bad rows included, so the return value, which counts only
    // parsed rows, can be smaller than the advance.
    for (size_t i = 0; i < n && nextCsvLine(text, file.size(), cursorOffset, s, e); ++i) {
        ++cursorIndex;
        ++index;
        if (parseCsvRow(text + s, text + e, layout, row))
            out[written++] = Event2D(row.x, row.y, row.p, row.t);
    }
    return written;
}

}  // namespace orvane::formats
