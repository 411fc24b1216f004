// The text header at the start of a raw event file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace orvane::detail {

enum class Encoding { Unknown, Evt3, Evt2, Evt21 };

struct RawHeader {
    Encoding encoding = Encoding::Unknown;
    bool legacyEndianness = false;  // EVT 2.1 with "endianness=legacy"
    uint16_t width = 0;             // 0 when the header gives no size
    uint16_t height = 0;
    std::map<std::string, std::string> keys;  // "% key value" lines (first of each key)
    size_t dataOffset = 0;                    // where the binary words start
};

// Parses the header at the start of [data, data + size). Never reads past the end.
RawHeader parseRawHeader(const char* data, size_t size);

const char* encodingName(Encoding e);

}  // namespace orvane::detail
