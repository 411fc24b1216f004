// The incremental parser of an AEDAT 4 network stream: u32 LE header length,
// the IOHeader FlatBuffer, then packets as in AEDAT 4 files (i32 stream id,
// i32 size, payload compressed as the header says). Bytes are fed in pieces
// of any size; it reports the header, then the events of the first event
// stream, run by run. Every size is checked before it is trusted, and what
// it holds stays within the limits, whatever the peer sends; after an error
// it takes nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "orvane/driver.h"

namespace orvane::network {

struct StreamHeader {
    formats::Aedat4Compression compression = formats::Aedat4Compression::None;
    int stream = -1;     // id of the event stream read
    uint16_t width = 0;  // its geometry, 0 x 0 when the header gives none
    uint16_t height = 0;
};

struct StreamLimits {
    size_t maxHeaderBytes = size_t(1) << 20;   // headers hold a few KB of XML
    size_t maxPacketBytes = size_t(64) << 20;  // as sent (compressed)
    size_t maxInflatedBytes = size_t(64) << 20;
};

class EventPacketDecoder;

class StreamParser {
public:
    using HeaderHandler = std::function<void(const StreamHeader&)>;
    // Decoded events of one packet, valid during the call.
    using EventsHandler = std::function<void(const Event2D* first, const Event2D* last)>;

    StreamParser(HeaderHandler onHeader, EventsHandler onEvents, StreamLimits limits = {});
    ~StreamParser();
    StreamParser(const StreamParser&) = delete;
    StreamParser& operator=(const StreamParser&) = delete;

    // The event stream's packets as they came (their sizes checked, not
    // decompressed), valid during the call.
    using PayloadHandler = std::function<void(const uint8_t* payload, size_t size)>;
    // From now on the event packets go to the handler as they are, instead
    // of being decoded here (for decoding them on other threads).
    void handOnPayloads(PayloadHandler handler) { onPayloadBytes = std::move(handler); }

    // Takes the next n bytes of the stream; false (error() says why) when
    // they do not continue a valid stream.
    bool feed(const uint8_t* data, size_t n);

    const std::string& error() const { return message; }
    bool headerSeen() const { return gotHeader; }
    // Between two packets (the stream may end here).
    bool atBoundary() const;
    const StreamHeader& header() const { return streamHeader; }
    uint64_t events() const { return eventCount; }
    uint64_t packets() const { return packetCount; }
    // Events left out because they lie outside the header's geometry (of
    // the packets decoded here).
    uint64_t clipped() const { return clippedCount; }

private:
    enum class State { Start, Magic, HeaderLength, Header, PacketHead, Payload, Skip, Failed };
    bool fail(const std::string& why);
    // Acts on one whole unit (`need` bytes).
    bool complete(const uint8_t* unit);
    bool headerLength(const uint8_t* unit);
    bool onHeaderBytes(const uint8_t* unit);
    bool onPacketHead(const uint8_t* unit);
    bool onPayload(const uint8_t* unit);

    HeaderHandler onHeader;
    EventsHandler onEvents;
    StreamLimits limits;
    State state = State::Start;
    std::vector<uint8_t> pending;      // the unit being gathered
    std::vector<uint8_t> headerBytes;  // the header's length prefix, then the header
    size_t need = 4;                   // its length
    size_t skipLeft = 0;               // bytes of a packet of another stream still to pass over
    StreamHeader streamHeader;
    bool gotHeader = false;
    std::vector<int> otherStreams;  // ids the header lists besides the event stream
    std::string message;
    uint64_t eventCount = 0;
    uint64_t packetCount = 0;
    uint64_t clippedCount = 0;

    PayloadHandler onPayloadBytes;
    std::unique_ptr<EventPacketDecoder> decoder;
    std::vector<Event2D> decoded;
};

}  // namespace orvane::network
