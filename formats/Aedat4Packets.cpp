/*
 * Builds and reads the FlatBuffer pieces of AEDAT 4 files. aedat4HeaderBuffer writes a
 * size-prefixed IOHeader holding one event stream's XML description. readAedat4IoHeader verifies
 * such a header and takes out its compression, data table position and XML, which
 * parseAedat4StreamList turns into stream entries. encodeAedat4EventPacket builds and compresses
 * one EventPacket. On reading, aedat4PacketEvents verifies a decompressed packet and points at its
 * 16-byte events, which decodeAedat4Events converts.
 */
#include "formats/Aedat4Packets.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>
#include <set>

#include "formats/aedat4EventPacket_generated.h"
#include "formats/aedat4IoHeader_generated.h"
#include "formats/timeFirstRecords.h"

namespace orvane::formats {
namespace {

// Caps the number of stream entries read from the XML.
constexpr size_t kMaxStreams = 1024;

std::string streamXml(Aedat4Compression c, uint16_t width, uint16_t height)
{
    // Both LZ4 variants are written as "LZ4" and both Zstd variants as "ZSTD".
    const char* name = c == Aedat4Compression::None                                     ? "NONE"
                       : c == Aedat4Compression::Lz4 || c == Aedat4Compression::Lz4High ? "LZ4"
                                                                                        : "ZSTD";
    // Describes one stream, named "0", of EVTS events with the given size.
    return std::string(
               "<dv version=\"2.0\"><node name=\"outInfo\" path=\"/mainloop/output_file/outInfo/\">"
               "<node name=\"0\" path=\"/mainloop/output_file/outInfo/0/\">"
               "<attr key=\"compression\" type=\"string\">") +
           name +
           "</attr><attr key=\"originalModuleName\" type=\"string\">orvane</attr>"
           "<attr key=\"originalOutputName\" type=\"string\">events</attr>"
           "<attr key=\"typeDescription\" type=\"string\">Array of events (polarity ON/OFF).</attr>"
           "<attr key=\"typeIdentifier\" type=\"string\">EVTS</attr>"
           "<node name=\"info\" path=\"/mainloop/output_file/outInfo/0/info/\">"
           "<attr key=\"sizeX\" type=\"int\">" +
           std::to_string(width) + "</attr><attr key=\"sizeY\" type=\"int\">" + std::to_string(height) +
           "</attr><attr key=\"source\" type=\"string\">orvane</attr></node></node></node></dv>";
}

}  // namespace

std::vector<uint8_t> aedat4HeaderBuffer(Aedat4Compression compression, uint16_t width, uint16_t height)
{
    flatbuffers::FlatBufferBuilder b;
    // Writes fields even when they equal their defaults, so a None compression still appears in
    // the buffer.
    b.ForceDefaults(true);
    const auto xml = b.CreateString(streamXml(compression, width, height));
    const auto root = aedat4::CreateIOHeader(b, aedat4::CompressionType(int32_t(compression)), -1, xml);
    aedat4::FinishSizePrefixedIOHeaderBuffer(b, root);
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

bool readAedat4IoHeader(const uint8_t* sizePrefixed, size_t size, Aedat4IoHeader& header, std::string& error)
{
    // A copy gives FlatBuffers the alignment it reads with.
    const std::vector<uint8_t> copy(sizePrefixed, sizePrefixed + size);
    flatbuffers::Verifier verifier(copy.data(), copy.size());
    if (!aedat4::VerifySizePrefixedIOHeaderBuffer(verifier)) {
        error = "the header is not a valid IOHeader FlatBuffer";
        return false;
    }
    const aedat4::IOHeader* h = aedat4::GetSizePrefixedIOHeader(copy.data());
    const int32_t c = int32_t(h->compression());
    // Only the five values of Aedat4Compression are accepted.
    if (c < 0 || c > int32_t(Aedat4Compression::ZstdHigh)) {
        error = "unknown compression " + std::to_string(c);
        return false;
    }
    header.compression = Aedat4Compression(c);
    header.dataTablePosition = h->data_table_position();
    // An absent info node gives an empty string, which parseAedat4StreamList accepts.
    header.infoXml = h->info_node() ? h->info_node()->str() : std::string();
    return true;
}

bool parseAedat4StreamList(const std::string& xml, std::vector<Aedat4StreamEntry>& streams,
                           std::string& error)
{
    streams.clear();
    pugi::xml_document doc;
    // An empty string is not parsed: doc stays empty, so no streams are found and true is
    // returned.
    if (!xml.empty() && !doc.load_buffer(xml.data(), xml.size())) {
        error = "the header's stream description is not valid XML";
        return false;
    }
    pugi::xml_node outInfo;
    // Only the first outInfo node in the document is used. With none, outInfo stays null and the
    // loop below adds nothing.
    for (pugi::xpath_node n : doc.select_nodes("//node[@name='outInfo']")) {
        outInfo = n.node();
        break;
    }
    std::set<int> seen;
    for (pugi::xml_node s : outInfo.children("node")) {
        if (streams.size() >= kMaxStreams) break;
        const char* name = s.attribute("name").value();
        char* end = nullptr;
        const long id = std::strtol(name, &end, 10);
        // The name must be a whole decimal number from 0 to 2^31 - 1 that has not been seen
        // before. Example: "0" is kept, while "", "1a", "-1" and a repeated id are skipped.
        if (!*name || *end || id < 0 || id > 0x7FFFFFFF || !seen.insert(int(id)).second) continue;
        Aedat4StreamEntry st;
        st.id = int(id);
        for (pugi::xml_node a : s.children("attr"))
            if (std::strcmp(a.attribute("key").value(), "typeIdentifier") == 0) st.type = a.text().get();
        // The sizes come from the stream's first child node, the "info" node in the XML written
        // above. A missing attribute leaves the field as Aedat4StreamEntry sets it.
        for (pugi::xml_node a : s.child("node").children("attr")) {
            if (std::strcmp(a.attribute("key").value(), "sizeX") == 0) st.sizeX = a.text().as_int();
            if (std::strcmp(a.attribute("key").value(), "sizeY") == 0) st.sizeY = a.text().as_int();
        }
        streams.push_back(st);
    }
    return true;
}

bool encodeAedat4EventPacket(Aedat4Compression compression, const Event2D* events, size_t n,
                             std::vector<uint8_t>& out, std::string& error)
{
    // Reserves 16 bytes per event plus some room for the tables.
    flatbuffers::FlatBufferBuilder b(n * 16 + 64);
    aedat4::Event* elements = nullptr;
    // The events are written in place into the builder's vector, with no copy.
    const auto vector = b.CreateUninitializedVectorOfStructs(n, &elements);
    for (size_t i = 0; i < n; ++i) {
        const Event2D& e = events[i];
        // Checked before each write, so a failure leaves out as it was. Example: x 40000 fails.
        if (e.x > 32767 || e.y > 32767 || e.timestamp > uint64_t(INT64_MAX)) {
            error = "event beyond what AEDAT 4 (16-bit signed coordinates) holds";
            return false;
        }
        elements[i] = aedat4::Event(int64_t(e.timestamp), int16_t(e.x), int16_t(e.y), e.polarity != 0);
    }
    aedat4::FinishSizePrefixedEventPacketBuffer(b, aedat4::CreateEventPacket(b, vector));
    // The whole size-prefixed FlatBuffer is compressed, so a reader decompresses it and then
    // verifies it whole.
    if (!aedat4Compress(compression, b.GetBufferPointer(), b.GetSize(), out)) {
        error = "cannot compress a packet";
        return false;
    }
    return true;
}

const uint8_t* aedat4PacketEvents(const uint8_t* bytes, size_t size, size_t& count, std::string& error)
{
    count = 0;
    // The verifier limits nesting depth to 64 and the number of tables to 1000000.
    flatbuffers::Verifier verifier(bytes, size, 64, 1000000);
    if (size < 8 || !aedat4::VerifySizePrefixedEventPacketBuffer(verifier)) {
        // In a size-prefixed buffer, bytes 8 to 11 hold the file identifier, so a different
        // identifier there marks the packet as not EVTS.
        error = size >= 12 && std::memcmp(bytes + 8, "EVTS", 4) != 0
                    ? "a packet of the event stream is not an EVTS packet"
                    : "an event packet is not a valid EventPacket";
        return nullptr;
    }
    const aedat4::EventPacket* packet = aedat4::GetSizePrefixedEventPacket(bytes);
    static_assert(sizeof(aedat4::Event) == 16, "the Event struct is 16 bytes");
    // An empty packet returns a non-null pointer with count 0, so null keeps meaning failure.
    if (!packet->elements() || packet->elements()->size() == 0) return bytes;
    count = packet->elements()->size();
    return reinterpret_cast<const uint8_t*>(packet->elements()->Data());
}

// records are the 16-byte events that aedat4PacketEvents points at.
void decodeAedat4Events(const uint8_t* records, size_t count, Event2D* out)
{
    // The Event struct: time first, signed coordinates, a bool polarity.
    decodeTimeFirstRecords(records, count, TimeFirstLayout{true, false}, out);
}

}  // namespace orvane::formats
