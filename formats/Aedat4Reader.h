// Reader of AEDAT 4 files: the IOHeader FlatBuffer and its XML stream list,
// then packets (stream id, size, compressed FlatBuffer). One event stream is
// read; packets of other streams (frames, IMU, triggers, ...) are skipped and
// counted. Seeks go through the file's data table, or through an index built
// by one walk over the packets when the table is missing or unusable.
// Times are microseconds since 1970, reported as they are.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "formats/Aedat4PacketPrefetcher.h"
#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"

namespace orvane::formats {

class Aedat4Reader final : public IndexedEventReader {
public:
    // stream: the event stream's id, -1 for the first event stream of the header.
    Aedat4Reader(std::string path, int stream = -1);

    // One packet of the event stream as the file holds it: its payload,
    // compressed as packetCompression() says, and its times as the index
    // gives them. For passing packets on unchanged (a network stream of the
    // same compression); valid while the reader lives.
    struct StoredPacket {
        const uint8_t* payload = nullptr;
        uint32_t size = 0;
        uint64_t firstTime = 0;
        uint64_t lastTime = 0;  // largest time in it
    };
    Aedat4Compression packetCompression() const { return compression; }
    // The event stream's packets in file order (empty before the file is loaded).
    std::vector<StoredPacket> storedPackets() const;

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t lowerBound(uint64_t t) override;
    size_t batchRecords() const override { return 32768; }

private:
    struct Stream {
        std::string type;  // typeIdentifier ("EVTS", "FRME", ...)
        int sizeX = 0;
        int sizeY = 0;
    };
    struct Packet {
        uint64_t payload = 0;  // file offset of the compressed bytes
        uint32_t size = 0;
        uint64_t first = 0;  // index of its first event among all records
        uint64_t count = 0;  // events it holds
        uint64_t firstTime = 0;
        uint64_t lastTime = 0;  // largest time in it
        uint64_t maxLast = 0;   // largest time up to and including it
    };

    bool parseStreams(const std::string& xml, std::string& error);
    bool readTable(int64_t position, std::string& error);
    // Walks the packet headers from the first packet to `end`, decoding the
    // event packets of the stream.
    void walkPackets(uint64_t end);
    // Geometry from the events, for a header that gives none.
    void findExtent();
    // Decompresses and checks the packet; its Event structs (count of them, in
    // `inflated`), or nullptr when it cannot be read.
    const uint8_t* inflatePacket(const Packet& p, size_t& count, std::string& error);
    // The Event structs of a decompressed packet (count of them), or nullptr
    // when the bytes are not an event packet.
    static const uint8_t* eventsOf(const uint8_t* bytes, size_t produced, size_t& count, std::string& error);
    // Decodes the packet into `events`; false (events empty) when it cannot be.
    bool decodePacket(const Packet& p, std::vector<Event2D>& events, std::string& error);
    void notePacketError(const std::string& error);
    // Makes packet k's Event structs the cached ones unless they are.
    void cachePacket(size_t k);

    std::string path;
    int wantedStream;
    MappedFile file;
    Aedat4Compression compression = Aedat4Compression::None;
    uint64_t dataStart = 0;
    std::map<int, Stream> streams;
    int stream = -1;
    std::vector<Packet> packets;
    std::map<std::string, uint64_t> skipped;  // packets of other streams, by type
    uint64_t corruptPackets = 0;

    Aedat4Decompressor decompressor;
    std::unique_ptr<Aedat4PacketPrefetcher> prefetcher;  // decompresses ahead on another core (or none)
    std::vector<uint8_t> inflated;                       // the last packet decompressed here (only grows)
    size_t cachedPacket = ~size_t(0);  // the packet whose Event structs cachedElements shows
    const uint8_t* cachedElements = nullptr;
    size_t cachedCount = 0;
    bool cachedChecked = false;  // a time beyond the table's was noted for it
};

}  // namespace orvane::formats
