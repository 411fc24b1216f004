// Reads one event packet's payload of an AEDAT 4 network stream:
// decompresses it into a buffer it keeps (and reuses), checks that it is an
// event packet, and decodes its events, leaving out those outside the
// stream's geometry. One decoder per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "network/StreamParser.h"
#include "orvane/driver.h"

namespace orvane::network {

class EventPacketDecoder {
public:
    explicit EventPacketDecoder(StreamLimits limits = {}) : limits(limits) {}

    // The payload's Event structs (count of them) after decompression, or
    // nullptr with the reason when a client refuses the packet. Valid until
    // the next call.
    const uint8_t* inflate(formats::Aedat4Compression compression, const uint8_t* payload, size_t size,
                           size_t& count, std::string& error);
    // Decodes the payload into events (resized to what it holds, clipped
    // ones left out and added to clipped); false with the reason as inflate().
    bool decode(const StreamHeader& header, const uint8_t* payload, size_t size, std::vector<Event2D>& events,
                uint64_t& clipped, std::string& error);

private:
    StreamLimits limits;
    formats::Aedat4Decompressor decompressor;
    std::vector<uint8_t> inflated;  // only grows
};

}  // namespace orvane::network
