/*
 * Turns one compressed AEDAT 4 event packet into Event2D values through a buffer reused across
 * calls.
 */
#include "network/EventPacketDecoder.h"

#include <algorithm>

#include "formats/Aedat4Packets.h"

namespace orvane::network {

const uint8_t* EventPacketDecoder::inflate(formats::Aedat4Compression compression, const uint8_t* payload,
                                           size_t size, size_t& count, std::string& error)
{
    // count is zeroed first, so a failure leaves it at 0; the decompressed size is capped at
    // limits.maxInflatedBytes.
    count = 0;
    size_t produced = 0;
    std::string why;
    if (!decompressor.decompress(compression, payload, size, inflated, produced, limits.maxInflatedBytes,
                                 why)) {
        error = "bad event packet: " + why;
        return nullptr;
    }
    // The records point into inflated, so the next call may overwrite them.
    const uint8_t* records = formats::aedat4PacketEvents(inflated.data(), produced, count, why);
    if (!records) error = "bad event packet: " + why;
    return records;
}

bool EventPacketDecoder::decode(const StreamHeader& header, const uint8_t* payload, size_t size,
                                std::vector<Event2D>& events, uint64_t& clipped, std::string& error)
{
    size_t count = 0;
    const uint8_t* records = inflate(header.compression, payload, size, count, error);
    if (!records) return false;
    events.resize(count);
    formats::decodeAedat4Events(records, count, events.data());
    // Clipping needs both sizes; if either is 0 every event is kept. With width 640, an event at x
    // 640 is dropped and counted in clipped, which is only added to, never reset.
    if (header.width && header.height) {
        const uint16_t w = header.width, h = header.height;
        auto outside = [w, h](const Event2D& e) { return e.x >= w || e.y >= h; };
        // The scan lets the common case, with nothing outside, skip the remove_if pass.
        if (std::any_of(events.begin(), events.end(), outside)) {
            const auto kept = std::remove_if(events.begin(), events.end(), outside);
            clipped += uint64_t(events.end() - kept);
            events.erase(kept, events.end());
        }
    }
    return true;
}

}  // namespace orvane::network
