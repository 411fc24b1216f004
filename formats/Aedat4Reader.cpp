/*
 * Reads an AEDAT 4 file mapped into memory. It checks the version line, reads the IOHeader and its
 * stream list, and picks one event stream, then builds a packet index from the data table or, when
 * the table cannot be used, from one walk over the packet headers. load gives each packet its
 * first record index and the running maximum of its times, so decode can binary-search by record
 * index and lowerBound by time. Both go through cachePacket, which holds one packet's decompressed
 * Event structs, taken from the prefetcher when one was started or decompressed into `inflated`.
 */
#include "formats/Aedat4Reader.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>

#include "formats/Aedat4Packets.h"
#include "formats/aedat4EventPacket_generated.h"
#include "formats/aedat4FileDataTable_generated.h"
#include "formats/timeFirstRecords.h"

namespace orvane::formats {
namespace {

// Only the 14 characters of the line are compared, not the array's terminating NUL.
constexpr char kMagic[] = "#!AER-DAT4.0\r\n";
constexpr uint64_t kMagicBytes = 14;
// Each packet starts with two 32-bit fields, stream id then payload size, and its payload follows
// directly.
constexpr uint64_t kPacketHeaderBytes = 8;
// No packet or table decompresses to more than this (packets of real
// recordings hold some 32 KB; a table, 64 bytes per packet).
constexpr size_t kMaxInflated = size_t(64) << 20;
// The Event struct: time first, signed coordinates, a bool polarity.
constexpr TimeFirstLayout kEventLayout{true, false};

// Copies the bytes so that any offset in the mapped file can be read without an aligned access;
// the value is in host byte order.
inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Negative times become 0.
uint64_t timeOf(int64_t t)
{
    return t > 0 ? uint64_t(t) : 0;
}

// The fraction of a second is dropped from the date; for example, 1500000 gives "1970-01-01
// 00:00:01 UTC (1500000 us since 1970)". If gmtime_r fails, only the microsecond count is left.
std::string wallClock(uint64_t us)
{
    const std::time_t seconds = std::time_t(us / 1000000);
    std::tm tm{};
    char text[64] = "";
    if (gmtime_r(&seconds, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return std::string(text) + " (" + std::to_string(us) + " us since 1970)";
}

}  // namespace

Aedat4Reader::Aedat4Reader(std::string path_, int stream_) : path(std::move(path_)), wantedStream(stream_) {}

bool Aedat4Reader::load(std::string& error)
{
    if (!file.open(path)) {
        error = file.error();
        return false;
    }
    const uint8_t* data = file.data();
    const uint64_t size = file.size();
    // The version line and the header's 4-byte length prefix must both fit.
    if (size < kMagicBytes + 4 || std::memcmp(data, kMagic, kMagicBytes) != 0) {
        error = "not an AEDAT 4.0 file (no #!AER-DAT4.0 line)";
        return false;
    }
    const uint64_t headerBytes = load32(data + kMagicBytes);
    // The length is compared against the room that is left rather than added to the offset, so a
    // huge length cannot overflow; the earlier check keeps the subtraction non-negative.
    if (headerBytes > size - kMagicBytes - 4) {
        error =
            "the header's length (" + std::to_string(headerBytes) + " bytes) runs past the end of the file";
        return false;
    }
    Aedat4IoHeader header;
    // The length prefix is included, so 4 is added to the size.
    if (!readAedat4IoHeader(data + kMagicBytes, size_t(headerBytes) + 4, header, error)) return false;
    compression = header.compression;
    // The first packet header follows the IOHeader directly.
    dataStart = kMagicBytes + 4 + headerBytes;
    if (!parseStreams(header.infoXml, error)) return false;

    info.encoding = "AEDAT4";
    info.header["compression"] = aedat4CompressionName(compression);
    info.header["stream"] = std::to_string(stream);
    std::string list;
    for (const auto& s : streams)
        list += (list.empty() ? "" : ", ") + std::to_string(s.first) + " " + s.second.type;
    info.header["streams"] = list;

    const int64_t tablePosition = header.dataTablePosition;
    std::string tableError;
    bool fromTable = false;
    // The table is tried only when its position lies between the first packet and the file's end.
    // If it fails, the packets and skip counts that readTable added are discarded, so the walk
    // does not count them twice.
    if (tablePosition >= 0 && uint64_t(tablePosition) >= dataStart && uint64_t(tablePosition) < size) {
        fromTable = readTable(tablePosition, tableError);
        if (!fromTable) {
            packets.clear();
            skipped.clear();
        }
    } else if (tablePosition >= 0) {
        tableError = "the data table position " + std::to_string(tablePosition) + " lies outside the file";
    } else {
        tableError = "no data table";
    }
    if (!fromTable) {
        // The walk stops at the table's position when that position is plausible (the file's end
        // included), so the table's bytes are not read as packets; otherwise it runs to the file's
        // end.
        walkPackets(tablePosition >= 0 && uint64_t(tablePosition) >= dataStart &&
                            uint64_t(tablePosition) <= size
                        ? uint64_t(tablePosition)
                        : size);
        info.header["index"] = "built from the packets (" + tableError + ")";
    } else {
        info.header["index"] = "data table";
        // The table holds no coordinates, so missing geometry is found by decoding every packet.
        if (!(info.width && info.height)) findExtent();
    }

    // Example: packet counts 3, 0, 5 give first indexes 0, 3, 3 and a total of 8. maxLast never
    // decreases, which lets lowerBound binary-search on it.
    uint64_t total = 0, maxLast = 0;
    for (Packet& p : packets) {
        p.first = total;
        total += p.count;
        maxLast = std::max(maxLast, p.lastTime);
        p.maxLast = maxLast;
    }
    std::string skippedText;
    for (const auto& s : skipped)
        skippedText += (skippedText.empty() ? "" : ", ") + std::to_string(s.second) + " " + s.first;
    if (!skippedText.empty()) info.header["skipped packets"] = skippedText;
    info.header["event packets"] = std::to_string(packets.size());
    info.records = total;
    info.events = total - info.clipped;
    info.hasEvents = info.events > 0;
    info.dataSize = size - dataStart;
    if (!packets.empty()) {
        // Table entries may state zero events, so the first time comes from the first packet that
        // has any.
        auto firstFull =
            std::find_if(packets.begin(), packets.end(), [](const Packet& p) { return p.count > 0; });
        info.firstTime = firstFull == packets.end() ? 0 : firstFull->firstTime;
        info.lastTime = maxLast;
        info.header["time origin"] = wallClock(info.firstTime);
    }
    info.header["time unit"] = "us since 1970";
    // Decompression on the other cores, where there are: one thread per
    // core (up to four), so that while this thread waits for a packet the
    // decompression has every core. The reading thread costs less than the
    // decompression (LZ4 about a third of it, Zstd a tenth).
    const unsigned cores = std::thread::hardware_concurrency();
    // A prefetcher is started only when there is something to decompress, more than one packet and
    // at least two cores. Its sources point into the mapped file, which lives as long as the
    // reader.
    if (compression != Aedat4Compression::None && packets.size() > 1 && cores >= 2) {
        std::vector<Aedat4PacketPrefetcher::Source> sources;
        sources.reserve(packets.size());
        for (const Packet& p : packets) sources.push_back({file.data() + p.payload, p.size});
        prefetcher = std::make_unique<Aedat4PacketPrefetcher>(std::move(sources), compression, kMaxInflated,
                                                              std::min(cores, 4u));
    }
    return true;
}

// A requested stream must exist and be of type EVTS. Without a request, the first EVTS in the
// header's order is taken, not the one with the lowest id.
bool Aedat4Reader::parseStreams(const std::string& xml, std::string& error)
{
    std::vector<Aedat4StreamEntry> list;
    if (!parseAedat4StreamList(xml, list, error)) return false;
    for (const Aedat4StreamEntry& e : list) streams.emplace(e.id, Stream{e.type, e.sizeX, e.sizeY});
    if (wantedStream >= 0) {
        auto it = streams.find(wantedStream);
        if (it == streams.end() || it->second.type != "EVTS") {
            error = "the file has no event stream " + std::to_string(wantedStream);
            return false;
        }
        stream = wantedStream;
    } else {
        // The first event stream in the header's order.
        for (const Aedat4StreamEntry& e : list)
            if (e.type == "EVTS") {
                stream = e.id;
                break;
            }
    }
    if (stream < 0) {
        error = "the header names no event stream (typeIdentifier EVTS)";
        return false;
    }
    const Stream& s = streams[stream];
    // Sizes outside 1..65535 leave the geometry at 0, so that it is later taken from the events.
    if (s.sizeX > 0 && s.sizeY > 0 && s.sizeX <= 65535 && s.sizeY <= 65535) {
        info.width = uint16_t(s.sizeX);
        info.height = uint16_t(s.sizeY);
    }
    return true;
}

// The table is decompressed from its position to the file's end. Every entry must point inside the
// packet area, and the 8-byte header in front of it must repeat the entry's stream id and size.
// Any bad entry fails the whole table, and load then walks the packets instead. Entries of other
// streams are only counted.
bool Aedat4Reader::readTable(int64_t position, std::string& error)
{
    const uint8_t* data = file.data();
    const uint64_t size = file.size();
    std::vector<uint8_t> table;
    size_t produced = 0;
    if (!decompressor.decompress(compression, data + position, size_t(size - uint64_t(position)), table,
                                 produced, kMaxInflated, error)) {
        error = "data table: " + error;
        return false;
    }
    flatbuffers::Verifier verifier(table.data(), produced, 64, 100000000);
    if (produced < 8 || !aedat4::VerifySizePrefixedFileDataTableBuffer(verifier)) {
        error = "the data table is not a valid FileDataTable";
        return false;
    }
    const aedat4::FileDataTable* t = aedat4::GetSizePrefixedFileDataTable(table.data());
    // A table without definitions is valid and indexes no packets.
    if (!t->definitions()) return true;
    for (const aedat4::FileDataDefinition* d : *t->definitions()) {
        const aedat4::PacketHeader* h = d->packet_info();
        if (!h || h->size() < 0 || d->byte_offset() < int64_t(dataStart + kPacketHeaderBytes) ||
            uint64_t(d->byte_offset()) + uint64_t(h->size()) > uint64_t(position)) {
            error = "a data table entry points outside the packets";
            return false;
        }
        const uint8_t* header = data + d->byte_offset() - kPacketHeaderBytes;
        if (int32_t(load32(header)) != h->stream_id() || int32_t(load32(header + 4)) != h->size()) {
            error = "a data table entry does not match its packet";
            return false;
        }
        if (h->stream_id() != stream) {
            auto it = streams.find(h->stream_id());
            ++skipped[it == streams.end() ? "unknown" : it->second.type];
            continue;
        }
        if (d->num_elements() < 0 || uint64_t(d->num_elements()) > (uint64_t(1) << 40) ||
            d->timestamp_end() < d->timestamp_start()) {
            error = "a data table entry has an impossible count or time range";
            return false;
        }
        Packet p;
        p.payload = uint64_t(d->byte_offset());
        p.size = uint32_t(h->size());
        p.count = uint64_t(d->num_elements());
        p.firstTime = timeOf(d->timestamp_start());
        p.lastTime = timeOf(d->timestamp_end());
        packets.push_back(p);
    }
    // Clipped events are reported as counted only when no geometry is known, because the table
    // gives no coordinates to count them from.
    info.clippedCounted = !(info.width && info.height);
    return true;
}

// The offset moves past each packet before it is skipped or decoded, so a foreign or corrupt
// packet does not stop the walk. Only a header whose size is negative or runs past `end` stops it.
// Packets that decode to no events stay out of the index.
void Aedat4Reader::walkPackets(uint64_t end)
{
    const uint8_t* data = file.data();
    uint64_t at = dataStart;
    std::vector<Event2D> events;
    std::string error;
    Extent extent;
    uint64_t clipped = 0;
    while (at + kPacketHeaderBytes <= end) {
        const int32_t id = int32_t(load32(data + at));
        const int32_t bytes = int32_t(load32(data + at + 4));
        // The loop condition guarantees at + 8 <= end, so this subtraction cannot wrap.
        if (bytes < 0 || uint64_t(bytes) > end - at - kPacketHeaderBytes) {
            info.header["truncated"] = "a packet at byte " + std::to_string(at) + " runs past the end";
            break;
        }
        Packet p;
        p.payload = at + kPacketHeaderBytes;
        p.size = uint32_t(bytes);
        at = p.payload + uint64_t(bytes);
        if (id != stream) {
            auto it = streams.find(id);
            ++skipped[it == streams.end() ? "unknown" : it->second.type];
            continue;
        }
        if (!decodePacket(p, events, error)) {
            notePacketError(error);
            continue;
        }
        if (events.empty()) continue;
        p.count = events.size();
        // Times within a packet need not be sorted, so lastTime is the largest time, not the last
        // one.
        p.firstTime = events.front().timestamp;
        for (const Event2D& e : events) {
            p.lastTime = std::max(p.lastTime, e.timestamp);
            extent.add(e);
            if (info.width && info.height && (e.x >= info.width || e.y >= info.height)) ++clipped;
        }
        packets.push_back(p);
    }
    info.clipped = clipped;
    if (!(info.width && info.height)) takeExtent(extent);
    info.clippedCounted = true;
}

// Packets that fail to decode are skipped here; cachePacket notes the error when they are read.
void Aedat4Reader::findExtent()
{
    std::vector<Event2D> events;
    std::string error;
    Extent extent;
    for (const Packet& p : packets) {
        if (!decodePacket(p, events, error)) continue;
        for (const Event2D& e : events) extent.add(e);
    }
    takeExtent(extent);
}

// Only the number of errors and the latest message are kept.
void Aedat4Reader::notePacketError(const std::string& error)
{
    ++corruptPackets;
    info.header["corrupt packets"] = std::to_string(corruptPackets) + " (last: " + error + ")";
}

// The result points into `inflated` and is valid only until the next decompression into it.
const uint8_t* Aedat4Reader::inflatePacket(const Packet& p, size_t& count, std::string& error)
{
    count = 0;
    size_t produced = 0;
    if (!decompressor.decompress(compression, file.data() + p.payload, p.size, inflated, produced,
                                 kMaxInflated, error))
        return nullptr;
    return eventsOf(inflated.data(), produced, count, error);
}

const uint8_t* Aedat4Reader::eventsOf(const uint8_t* bytes, size_t produced, size_t& count,
                                      std::string& error)
{
    return aedat4PacketEvents(bytes, produced, count, error);
}

bool Aedat4Reader::decodePacket(const Packet& p, std::vector<Event2D>& events, std::string& error)
{
    // cachePacket may point into `inflated` as well, so the cache is cleared before `inflated` is
    // overwritten. On failure the count is 0 and `events` ends up empty.
    cachedPacket = ~size_t(0);  // `inflated` changes
    size_t count = 0;
    const uint8_t* elements = inflatePacket(p, count, error);
    events.resize(count);
    if (!elements) return false;
    decodeTimeFirstRecords(elements, count, kEventLayout, events.data());
    return true;
}

// upper_bound finds the last packet whose first index is at most `index`, so empty packets that
// share a first index are passed over. Example: first indexes 0, 3, 3 with counts 3, 0, 5; index 3
// selects the third packet. packets[0].first is 0 and index < records, so k is never negative.
size_t Aedat4Reader::decode(uint64_t& index, size_t n, Event2D* out)
{
    if (index >= info.records) return 0;
    auto it = std::upper_bound(packets.begin(), packets.end(), index,
                               [](uint64_t i, const Packet& p) { return i < p.first; });
    const size_t k = size_t(it - packets.begin()) - 1;
    const Packet& p = packets[k];
    cachePacket(k);
    // A packet holding other than its stated count gives what it has.
    const uint64_t within = index - p.first;
    // `take` follows the stated count, `have` the count actually decoded, and the index moves by
    // `take`. Example: a packet states 100 events but holds 60; at 50 within it and n = 1000, take
    // is 50 and have is 10, so 10 events are returned and the index moves past the whole packet.
    const uint64_t take = std::min<uint64_t>(n, p.count - within);
    const uint64_t have = within < cachedCount ? std::min<uint64_t>(take, cachedCount - within) : 0;
    if (have) {
        // Records are 16 bytes each. Until a time beyond the packet's lastTime has been noted,
        // each call decodes with that check; after the first report the packet is marked and later
        // calls decode without it.
        if (cachedChecked) {
            decodeTimeFirstRecords(cachedElements + 16 * within, size_t(have), kEventLayout, out);
        } else if (decodeTimeFirstRecordsAfter(cachedElements + 16 * within, size_t(have), kEventLayout, out,
                                               p.lastTime)) {
            notePacketError("a packet holds events later than the data table says");
            cachedChecked = true;
        }
    }
    index += take;
    return size_t(have);
}

// With a prefetcher, the packet's prefetched result is used, and the prefetcher's error is kept
// unless eventsOf replaces it. A count that differs from the index is noted but the packet stays
// cached; decode copes with the difference.
void Aedat4Reader::cachePacket(size_t k)
{
    if (cachedPacket == k) return;
    cachedPacket = k;
    cachedChecked = false;
    std::string error;
    if (prefetcher) {
        // Decompressed ahead by the prefetcher's thread.
        Aedat4PacketPrefetcher::Packet& ready = prefetcher->take(k);
        error = ready.error;
        cachedElements =
            ready.ok ? eventsOf(ready.bytes.data(), ready.produced, cachedCount, error) : nullptr;
    } else {
        cachedElements = inflatePacket(packets[k], cachedCount, error);
    }
    if (!cachedElements) {
        cachedCount = 0;
        notePacketError(error);
    } else if (cachedCount != packets[k].count) {
        notePacketError("a packet holds " + std::to_string(cachedCount) +
                        " events where the data table says " + std::to_string(packets[k].count));
    }
}

// The payload pointers point into the mapped file and are never copied.
std::vector<Aedat4Reader::StoredPacket> Aedat4Reader::storedPackets() const
{
    std::vector<StoredPacket> out;
    out.reserve(packets.size());
    for (const Packet& p : packets) out.push_back({file.data() + p.payload, p.size, p.firstTime, p.lastTime});
    return out;
}

// maxLast is non-decreasing, so lower_bound finds the first packet whose running maximum reaches
// t. Its events are then scanned in order by the 8-byte time at the start of each 16-byte struct.
// When no packet reaches t, the result is the number of records.
uint64_t Aedat4Reader::lowerBound(uint64_t t)
{
    // The first packet that reaches t, then the first of its events at t or later.
    auto it = std::lower_bound(packets.begin(), packets.end(), t,
                               [](const Packet& p, uint64_t time) { return p.maxLast < time; });
    if (it == packets.end()) return info.records;
    cachePacket(size_t(it - packets.begin()));
    uint64_t i = 0;
    for (; i < cachedCount; ++i) {
        int64_t time = 0;
        std::memcpy(&time, cachedElements + 16 * i, 8);
        if (timeOf(time) >= t) break;
    }
    // Clamped to the stated count, so a packet holding more events than the index says cannot give
    // an index inside the next packet.
    return it->first + std::min<uint64_t>(i, it->count);
}

}  // namespace orvane::formats
