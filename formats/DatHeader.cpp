/*
 * Parses the '%' lines at the start of a DAT file into key/value pairs. It then decides whether
 * two bytes giving the event type and size follow them, which fixes where the 8-byte records
 * begin. isDatHeader uses the parsed keys to tell DAT headers apart from raw EVT headers, which
 * also start with '%' lines.
 */
#include "formats/DatHeader.h"

#include <algorithm>
#include <cstring>

namespace orvane::formats {
namespace {

// Keys of more than one word.
const char* const kLongKeys[] = {"Data file containing"};

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
    return s.substr(start);
}

}  // namespace

DatHeader parseDatHeader(const uint8_t* data, size_t available, uint64_t fileSize)
{
    DatHeader h;
    size_t at = 0;
    // Each header line must start with '%' at its first byte; the first line that does not ends
    // the header.
    while (at < available && data[at] == '%') {
        const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data + at, '\n', available - at));
        const size_t end = nl ? size_t(nl - data) : available;
        std::string line(reinterpret_cast<const char*>(data) + at + 1, end - at - 1);
        line = trim(line);
        std::string key, value;
        // Multi-word keys match as a prefix: "Data file containing CD events" gives key "Data file
        // containing" and value "CD events". Other lines split at the first space or tab.
        for (const char* k : kLongKeys) {
            if (line.compare(0, std::strlen(k), k) == 0) {
                key = k;
                value = trim(line.substr(std::strlen(k)));
            }
        }
        if (key.empty()) {
            const size_t space = line.find_first_of(" \t");
            key = line.substr(0, space);
            value = space == std::string::npos ? std::string() : trim(line.substr(space));
        }
        // At most 256 keys are kept, and emplace keeps the first value of a repeated key.
        if (!key.empty() && h.keys.size() < 256) h.keys.emplace(key, value);
        at = nl ? end + 1 : available;
    }
    h.headerEnd = at;
    const uint64_t rest = fileSize > at ? fileSize - at : 0;
    // The second byte must be 8 for the first branch below to take the two bytes.
    const bool sizeByte = rest >= 2 && at + 1 < available && data[at + 1] == 8;
    const bool knownType = at < available && (data[at] == uint8_t(DatEventType::Event2d) ||
                                              data[at] == uint8_t(DatEventType::Cd) ||
                                              data[at] == uint8_t(DatEventType::ExternalTrigger));
    // The two bytes are taken when what follows them is whole 8-byte records, or, failing that,
    // when the remainder is not whole records either and the type is known. For rest 802, (802 -
    // 2) % 8 == 0, so records start at at + 2. For rest 800 with a known type, 800 % 8 == 0, so no
    // type bytes are taken.
    if (sizeByte && ((rest - 2) % 8 == 0 || (rest % 8 != 0 && knownType))) {
        h.hasTypeAndSize = true;
        h.eventType = data[at];
        h.eventSize = data[at + 1];
        h.dataOffset = at + 2;
    } else if (knownType && rest >= 2 && data[at + 1] != 0 && (rest - 2) % data[at + 1] == 0) {
        // Records of another size (the reader refuses them).
        h.hasTypeAndSize = true;
        h.eventType = data[at];
        h.eventSize = data[at + 1];
        h.dataOffset = at + 2;
    } else {
        // Otherwise records start right after the header lines.
        h.dataOffset = at;
    }
    // Only whole 8-byte units count; trailing bytes are left out.
    h.records = fileSize > h.dataOffset ? (fileSize - h.dataOffset) / 8 : 0;
    return h;
}

bool isDatHeader(const DatHeader& header)
{
    // An "evt" or "format" key marks a raw EVT header even when the DAT key is present.
    return header.keys.count("Data file containing") && !header.keys.count("evt") &&
           !header.keys.count("format");
}

}  // namespace orvane::formats
