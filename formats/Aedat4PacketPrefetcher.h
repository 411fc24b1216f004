// Decompresses the packets of an AEDAT 4 event stream on threads of its own
// (one packet each at a time), a few packets ahead of the reader, so that
// decompression and the conversion of events run on every core. Packets
// are handed out in order; asking for another packet than the next one
// starts over from it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/Aedat4Compression.h"

namespace orvane::formats {

class Aedat4PacketPrefetcher {
public:
    // Where one packet's compressed bytes lie.
    struct Source {
        const uint8_t* bytes;
        size_t size;
    };
    // One decompressed packet.
    struct Packet {
        size_t index = 0;
        std::vector<uint8_t> bytes;  // the first `produced` bytes are the packet
        size_t produced = 0;
        bool ok = false;
        std::string error;  // why it could not be decompressed
    };

    // The sources must stay valid while the prefetcher lives. workers: the
    // decompressing threads (at least one).
    Aedat4PacketPrefetcher(std::vector<Source> sources, Aedat4Compression compression, size_t maxBytes,
                           unsigned workers = 1);
    ~Aedat4PacketPrefetcher();
    Aedat4PacketPrefetcher(const Aedat4PacketPrefetcher&) = delete;
    Aedat4PacketPrefetcher& operator=(const Aedat4PacketPrefetcher&) = delete;

    // Packet k, decompressed (waits for it). The previous packet handed out
    // goes back to the prefetcher's buffers.
    Packet& take(size_t k);

private:
    void run();

    const std::vector<Source> sources;
    const Aedat4Compression compression;
    const size_t maxBytes;
    const size_t ahead;  // packets decompressed or being decompressed ahead of the reader

    std::mutex mutex;
    std::condition_variable changed;
    std::map<size_t, Packet> ready;           // decompressed, by index, from `expected` on
    std::vector<std::vector<uint8_t>> spare;  // buffers to decompress into
    size_t expected = ~size_t(0);             // the packet take() hands out next
    size_t next = 0;                          // the packet the thread decompresses next
    uint64_t generation = 0;                  // changes when take() starts over
    bool stopping = false;
    bool started = false;

    Packet current;  // the packet handed out last
    const unsigned workerCount;
    std::vector<std::thread> workers;
};

}  // namespace orvane::formats
