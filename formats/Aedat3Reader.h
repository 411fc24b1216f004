// Reader of AEDAT 3.1 and 3.0 files: "#" header lines (3.1: up to
// "#!END-HEADER"; the sources and their device names in "#Source <id>:"),
// then packets of a 28-byte header (type, source, event size, time offset,
// time overflow, capacity, number, valid) and their events. The polarity
// events (type 1: valid bit 0, polarity bit 1, y bits 2-16, x bits 17-31,
// then the time) of the first source that has any are read, invalid ones
// left out; packets of other types and sources are skipped and counted.
// Times are (overflow << 31) | time. 3.0 files count y from the bottom: it
// is flipped. The size comes from the source's device name, else the
// events' extent. Seeks go through the packets' times.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"

namespace orvane::formats {

class Aedat3Reader final : public IndexedEventReader {
public:
    explicit Aedat3Reader(std::string path);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t timeAt(uint64_t index) override;

private:
    struct Packet {
        uint64_t events = 0;  // file offset of its first event
        uint32_t size = 0;    // bytes per event
        uint64_t high = 0;    // the time overflow, shifted
        uint64_t first = 0;   // index of its first event among all records
        uint64_t count = 0;
    };
    // The packet that holds record `index`.
    size_t packetOf(uint64_t index) const;

    std::string path;
    MappedFile file;
    std::vector<Packet> packets;
    uint16_t flipHeight = 0;  // 3.0: y = flipHeight - 1 - stored y; 0: no flip
};

}  // namespace orvane::formats
