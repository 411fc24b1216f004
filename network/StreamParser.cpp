/*
 * Implements the incremental AEDAT 4 stream parser as a state machine that takes bytes in pieces
 * of any size. feed() collects fixed-size units: the optional version line, the header length, the
 * header, each 8-byte packet head and each payload. A unit is read in place when it lies whole in
 * one piece, or gathered in pending otherwise, and then complete() dispatches on state. Once the
 * header names the event stream, its payloads go either to a handler set by handOnPayloads or to
 * the decoder, whose events go to onEvents, while packets of other streams are skipped. A failure
 * moves to Failed, keeps the reason and refuses all later input.
 */
#include "network/StreamParser.h"

#include <algorithm>
#include <cstring>

#include "formats/Aedat4Packets.h"
#include "network/EventPacketDecoder.h"

namespace orvane::network {
namespace {

// A stream may start with the file's version line; it is passed over.
constexpr char kMagic[] = "#!AER-DAT4.0\r\n";
// The length of kMagic without its terminating zero: twelve characters plus CR LF.
constexpr size_t kMagicBytes = 14;

// memcpy avoids an unaligned read; the value is taken in host byte order.
int32_t load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string megabytes(size_t bytes)
{
    // Whole megabytes, rounded down: 1,572,864 bytes, for example, reads "1 MB".
    return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

StreamParser::StreamParser(HeaderHandler onHeader_, EventsHandler onEvents_, StreamLimits limits_)
    : onHeader(std::move(onHeader_)),
      onEvents(std::move(onEvents_)),
      limits(limits_),
      decoder(std::make_unique<EventPacketDecoder>(limits_))
{
}

StreamParser::~StreamParser() = default;

bool StreamParser::atBoundary() const
{
    // True only between packets with no partial packet head gathered, which tells a clean close
    // from one in the middle of a packet.
    return state == State::PacketHead && pending.empty();
}

bool StreamParser::fail(const std::string& why)
{
    state = State::Failed;
    message = why;
    // The buffer's memory is also released, since a failed parser keeps no input.
    pending.clear();
    pending.shrink_to_fit();
    return false;
}

bool StreamParser::feed(const uint8_t* data, size_t n)
{
    if (state == State::Failed) return false;
    while (n > 0) {
        // Skipped payload bytes are counted down without being copied, across as many pieces as
        // needed.
        if (state == State::Skip) {
            const size_t k = std::min(n, skipLeft);
            data += k;
            n -= k;
            skipLeft -= k;
            if (skipLeft == 0) {
                state = State::PacketHead;
                need = 8;
            }
            continue;
        }
        const uint8_t* unit;
        if (pending.empty() && n >= need) {
            // The whole unit is in this piece: read where it lies.
            unit = data;
            data += need;
            n -= need;
        } else {
            const size_t k = std::min(n, need - pending.size());
            pending.insert(pending.end(), data, data + k);
            data += k;
            n -= k;
            // A partial unit stays in pending until the next feed(); at this point n is zero.
            if (pending.size() < need) break;
            unit = pending.data();
        }
        const bool ok = complete(unit);
        if (!ok) return false;
        // pending is cleared only after complete() has used the unit, which may point into it.
        pending.clear();
    }
    return true;
}

bool StreamParser::complete(const uint8_t* unit)
{
    switch (state) {
        case State::Start:
            // The first four bytes are either the start of the version line or, when there is
            // none, the header length itself.
            if (std::memcmp(unit, kMagic, 4) == 0) {
                state = State::Magic;
                // The remaining ten bytes of the version line follow.
                need = kMagicBytes - 4;
                return true;
            }
            return headerLength(unit);
        case State::Magic:
            if (std::memcmp(unit, kMagic + 4, kMagicBytes - 4) != 0)
                return fail("not an AEDAT 4 stream (a version line that is not #!AER-DAT4.0)");
            state = State::HeaderLength;
            need = 4;
            return true;
        case State::HeaderLength:
            return headerLength(unit);
        case State::Header:
            return onHeaderBytes(unit);
        case State::PacketHead:
            return onPacketHead(unit);
        case State::Payload:
            return onPayload(unit);
        case State::Skip:
        case State::Failed:
            break;
    }
    return fail("internal error: unexpected parser state");
}

bool StreamParser::headerLength(const uint8_t* unit)
{
    // A valid length, for example 1000, makes the next unit 1000 header bytes.
    const uint32_t length = uint32_t(load32(unit));
    if (length < 8) return fail("the header's length (" + std::to_string(length) + " bytes) is too small");
    if (length > limits.maxHeaderBytes)
        return fail("the header's length (" + std::to_string(length) + " bytes) is beyond the limit of " +
                    megabytes(limits.maxHeaderBytes));
    // The FlatBuffer is read with its size prefix: the length goes first.
    headerBytes.assign(unit, unit + 4);
    state = State::Header;
    need = length;
    return true;
}

bool StreamParser::onHeaderBytes(const uint8_t* unit)
{
    // Appended after the 4-byte length, giving the size-prefixed buffer the reader expects.
    headerBytes.insert(headerBytes.end(), unit, unit + need);
    formats::Aedat4IoHeader io;
    std::string why;
    if (!formats::readAedat4IoHeader(headerBytes.data(), headerBytes.size(), io, why))
        return fail("bad stream header: " + why);
    headerBytes.clear();
    headerBytes.shrink_to_fit();
    std::vector<formats::Aedat4StreamEntry> streams;
    if (!formats::parseAedat4StreamList(io.infoXml, streams, why)) return fail("bad stream header: " + why);
    auto events = std::find_if(streams.begin(), streams.end(),
                               [](const formats::Aedat4StreamEntry& e) { return e.type == "EVTS"; });
    if (events == streams.end()) return fail("the stream header names no event stream (typeIdentifier EVTS)");
    streamHeader.compression = io.compression;
    streamHeader.stream = events->id;
    // Sizes outside 1 to 32768 leave width and height as they were.
    if (events->sizeX > 0 && events->sizeY > 0 && events->sizeX <= 32768 && events->sizeY <= 32768) {
        streamHeader.width = uint16_t(events->sizeX);
        streamHeader.height = uint16_t(events->sizeY);
    }
    state = State::PacketHead;
    need = 8;
    gotHeader = true;
    if (onHeader) onHeader(streamHeader);
    return true;
}

bool StreamParser::onPacketHead(const uint8_t* unit)
{
    const int32_t id = load32(unit);
    const int32_t size = load32(unit + 4);
    if (size < 0) return fail("a packet's size is negative (" + std::to_string(size) + ")");
    if (size_t(size) > limits.maxPacketBytes)
        return fail("a packet's size (" + std::to_string(size) + " bytes) is beyond the limit of " +
                    megabytes(limits.maxPacketBytes));
    // A packet of any other stream id is skipped; one of size zero needs no Skip state and goes
    // straight to the next head.
    if (id != streamHeader.stream) {
        // Frames, IMU samples, triggers: passed over unread.
        state = size ? State::Skip : State::PacketHead;
        skipLeft = size_t(size);
        return true;
    }
    if (size == 0) return fail("an event packet is empty");
    state = State::Payload;
    need = size_t(size);
    return true;
}

bool StreamParser::onPayload(const uint8_t* unit)
{
    const size_t size = need;
    // With a payload handler set, the payload is counted and handed on raw, so eventCount does not
    // grow. State is reset before the call, so the parser already expects the next head.
    if (onPayloadBytes) {
        ++packetCount;
        state = State::PacketHead;
        need = 8;
        onPayloadBytes(unit, size);
        return true;
    }
    std::string why;
    // The decoder fills the member decoded and updates clippedCount; its failure reason becomes
    // the parser's.
    if (!decoder->decode(streamHeader, unit, size, decoded, clippedCount, why)) return fail(why);
    ++packetCount;
    eventCount += decoded.size();
    state = State::PacketHead;
    need = 8;
    // A packet that decodes to no events produces no call.
    if (onEvents && !decoded.empty()) onEvents(decoded.data(), decoded.data() + decoded.size());
    return true;
}

}  // namespace orvane::network
