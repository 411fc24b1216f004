// Decompresses the packets of an AEDAT 4 event stream on a thread of its
// own, a few packets ahead of the reader, so that decompression and the
// conversion of events run on two cores. Packets are handed out in order;
// asking for another packet than the next one starts over from it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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

    // The sources must stay valid while the prefetcher lives.
    Aedat4PacketPrefetcher(std::vector<Source> sources, Aedat4Compression compression, size_t maxBytes);
    ~Aedat4PacketPrefetcher();
    Aedat4PacketPrefetcher(const Aedat4PacketPrefetcher&) = delete;
    Aedat4PacketPrefetcher& operator=(const Aedat4PacketPrefetcher&) = delete;

    // Packet k, decompressed (waits for it). The previous packet handed out
    // goes back to the prefetcher's buffers.
    Packet& take(size_t k);

private:
    void run();

    static constexpr size_t kAhead = 2;  // packets decompressed ahead of the reader

    const std::vector<Source> sources;
    const Aedat4Compression compression;
    const size_t maxBytes;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Packet> ready;                 // decompressed, in order from `expected`
    std::vector<std::vector<uint8_t>> spare;  // buffers to decompress into
    size_t expected = ~size_t(0);             // the packet take() hands out next
    size_t next = 0;                          // the packet the thread decompresses next
    uint64_t generation = 0;                  // changes when take() starts over
    bool stopping = false;
    bool started = false;

    Packet current;  // the packet handed out last
    std::thread worker;
};

}  // namespace orvane::formats
