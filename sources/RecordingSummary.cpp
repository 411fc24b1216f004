/*
 * Summarises one recording for display: of() opens it, copies the reader's format, header,
 * geometry, timestamps and event count, then decodes it once in slices of kWindowUs to find the
 * largest coordinates and the peak event rate over a window. fields() turns the result into label
 * and text pairs, adding a wall-clock start date and choosing how to word geometry and peak rate
 * from what the pass found. A pass stopped through cancel leaves complete false, which fields()
 * reports instead of a peak.
 */
#include "sources/RecordingSummary.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sstream>

#include "formats/openRecording.h"
#include "render/timeOrigin.h"

namespace {

std::string format(const char* pattern, ...)
{
    // Text past the 256-byte buffer is cut off; vsnprintf still ends it with a terminator.
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// "2024-05-01 12:00:00.250000 UTC".
std::string wallClockText(uint64_t us)
{
    // The microseconds are split: whole seconds go to gmtime, the rest prints as six digits, so
    // 250000 us past a second gives ".250000".
    const std::time_t seconds = std::time_t(us / 1000000);
    std::tm tm{};
#ifdef _WIN32
    const bool ok = gmtime_s(&tm, &seconds) == 0;
#else
    const bool ok = gmtime_r(&seconds, &tm) != nullptr;
#endif
    char text[64] = "";
    if (!ok || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) == 0) return "-";
    return format("%s.%06u UTC", text, unsigned(us % 1000000));
}

// The AEDAT 4 reader's "stream" and "streams" ("0 EVTS, 2 IMUS, 3 EVTS").
void eventStreamsOf(RecordingSummary& s)
{
    const auto read = s.header.find("stream");
    if (read != s.header.end()) s.stream = std::atoi(read->second.c_str());
    const auto all = s.header.find("streams");
    if (all == s.header.end()) return;
    std::istringstream list(all->second);
    std::string entry;
    // Each comma-separated entry is an id and a type; "2 IMUS" is skipped, "3 EVTS" adds 3. %7s
    // keeps the type within the 8-char buffer.
    while (std::getline(list, entry, ',')) {
        int id = -1;
        char type[8] = "";
        if (std::sscanf(entry.c_str(), " %d %7s", &id, type) == 2 && std::string(type) == "EVTS") {
            s.eventStreams.push_back(id);
        }
    }
}

}  // namespace

double RecordingSummary::meanRate() const
{
    // The duration is clamped to 1 us, so a recording whose events share one timestamp gives a
    // rate instead of a division by zero; 2000 events over 500000 us give 4000 ev/s.
    const double seconds = double(std::max<uint64_t>(duration(), 1)) * 1e-6;
    return double(eventCount) / seconds;
}

RecordingSummary RecordingSummary::of(const std::string& path, const std::atomic<bool>* cancel)
{
    return of(path, orvane::formats::OpenOptions(), cancel);
}

RecordingSummary RecordingSummary::of(const std::string& path, const orvane::formats::OpenOptions& options,
                                      const std::atomic<bool>* cancel)
{
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(path, options);
    if (!opened.reader) {
        RecordingSummary s;
        // A file of no known format keeps the plain answer; a recognised one
        // says what went wrong.
        if (opened.format != orvane::formats::RecordingFormat::Unknown &&
            opened.format != orvane::formats::RecordingFormat::RawEvt) {
            s.error = opened.error;
        }
        return s;
    }
    return of(*opened.reader, cancel);
}

RecordingSummary RecordingSummary::of(orvane::DvsFileReader& reader, const std::atomic<bool>* cancel)
{
    RecordingSummary s;
    // readable is set before the pass, so a cancelled pass still reports the header fields;
    // complete is set only when every slice was read.
    s.readable = true;
    const orvane::RawEventStreamFormat format = reader.getFormat();
    s.encoding = format.encoding;
    s.wordSizeBits = format.wordSizeBits;
    s.header = format.header;
    if (s.encoding == "AEDAT4") eventStreamsOf(s);
    s.width = reader.getWidth();
    s.height = reader.getHeight();
    s.dataSize = reader.getDataSize();
    reader.getStartTimestamp(s.first);
    reader.getEndTimestamp(s.last);
    s.eventCount = reader.getEventCount();

    // The windows start at the first event. The last one reaches past the
    // last event: it is replaced by the window that ends at the last event,
    // so that no rate is taken over a sliver of a window. A recording shorter
    // than one window has its rate taken over the time it covers.
    const auto consider = [&s](uint64_t count, uint64_t span) {
        const double rate = double(count) * 1e6 / double(span);
        if (rate > s.peakRate) {
            s.peakRate = rate;
            s.peakCount = count;
            s.peakSpan = span;
        }
    };
    uint64_t windowStart = s.first;
    std::shared_ptr<std::vector<orvane::Event2D>> previous;
    // windowStart moves by one window per slice, so each slice is taken to be the window that
    // starts there. With a 1000 us window, first 0 and last 2500, the slices at 0 and 1000 count
    // whole; the one at 2000 falls to the last branch and adds the events of the 1000 slice from
    // 1500 on.
    while (auto slice = reader.readNextSlice(kWindowUs)) {
        // Cancel is checked once per slice; the partial summary returns with complete still false.
        if (cancel != nullptr && cancel->load()) {
            return s;
        }
        s.decoded += slice->size();
        for (const orvane::Event2D& e : *slice) {
            s.maxX = std::max<unsigned>(s.maxX, e.x);
            s.maxY = std::max<unsigned>(s.maxY, e.y);
        }
        if (s.last - windowStart >= kWindowUs) {
            consider(slice->size(), kWindowUs);
        } else if (s.last - s.first < kWindowUs) {
            consider(slice->size(), std::max<uint64_t>(s.last - s.first, 1));
        } else {
            // [last - window, last]: this slice and the end of the one before.
            uint64_t count = slice->size();
            if (previous) {
                const uint64_t from = s.last - kWindowUs;
                // lower_bound needs the previous slice ordered by timestamp; it finds the first
                // event at or after from.
                count +=
                    uint64_t(previous->end() - std::lower_bound(previous->begin(), previous->end(), from,
                                                                [](const orvane::Event2D& e, uint64_t t) {
                                                                    return e.timestamp < t;
                                                                }));
            }
            consider(count, kWindowUs);
        }
        previous = std::move(slice);
        windowStart += kWindowUs;
    }
    s.complete = true;
    return s;
}

std::vector<std::pair<std::string, std::string>> RecordingSummary::fields() const
{
    std::vector<std::pair<std::string, std::string>> out;
    // An unreadable file gets one error line, the plain one when of() left error empty.
    if (!readable) {
        out.emplace_back("error", error.empty() ? "not a raw event file (or cannot be read)" : error);
        return out;
    }
    // Raw encodings have words; the other formats are named alone.
    out.emplace_back("encoding", wordSizeBits != 0
                                     ? format("%s (%u-bit words)", encoding.c_str(), wordSizeBits)
                                     : encoding);
    // Without header geometry, the largest decoded coordinates are shown instead, and only if the
    // pass decoded any event.
    if (width != 0 && height != 0) {
        out.emplace_back("geometry", format("%ux%u", unsigned(width), unsigned(height)));
    } else if (decoded > 0) {
        out.emplace_back("geometry", format("not in the header; the events reach x %u, y %u", maxX, maxY));
    } else {
        out.emplace_back("geometry", "unknown");
    }
    out.emplace_back("data bytes", format("%" PRIu64, dataSize));
    for (const auto& kv : header) {
        out.emplace_back("header", kv.first + " = " + kv.second);
    }
    out.emplace_back("events", format("%" PRIu64, eventCount));
    // With no events there are no times or rates to give, so the summary ends after first and
    // last.
    if (eventCount == 0) {
        out.emplace_back("first", "-");
        out.emplace_back("last", "-");
        return out;
    }
    out.emplace_back("first", format("%" PRIu64 " us", first));
    if (first >= render::kWallClockFromUs) {
        // A wall clock's time (AEDAT 4 counts from 1970): the date of the start.
        out.emplace_back("started", wallClockText(first));
    }
    out.emplace_back("last", format("%" PRIu64 " us", last));
    out.emplace_back("duration", format("%" PRIu64 " us", duration()));
    out.emplace_back("mean rate", format("%.0f ev/s", meanRate()));
    if (!complete) {
        out.emplace_back("peak rate", "not taken (the pass was stopped)");
    } else if (peakSpan == kWindowUs) {
        out.emplace_back("peak rate", format("%.0f ev/s (%" PRIu64 " events in one %" PRIu64 " us window)",
                                             peakRate, peakCount, kWindowUs));
    } else {
        out.emplace_back("peak rate", format("%.0f ev/s (%" PRIu64 " events in the whole %" PRIu64 " us)",
                                             peakRate, peakCount, peakSpan));
    }
    return out;
}
