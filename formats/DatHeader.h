// The text header of a DAT event file ("% key value" lines) and the layout
// of the records after it. Raw EVT files start with "% " lines too; the keys
// tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace orvane::formats {

struct DatHeader {
    std::map<std::string, std::string> keys;  // header keys and values
    uint64_t headerEnd = 0;                   // first byte after the "% " lines
    bool hasTypeAndSize = false;              // two bytes (event type, event size) follow the lines
    uint8_t eventType = 0;                    // 0x00 Event2d, 0x0C CD, 0x0E external triggers
    uint8_t eventSize = 8;
    uint64_t dataOffset = 0;  // first record
    uint64_t records = 0;     // whole 8-byte records after dataOffset
};

// Event types of the two bytes after the header.
enum class DatEventType : uint8_t { Event2d = 0x00, Cd = 0x0C, ExternalTrigger = 0x0E };

// Reads the "% " lines of the file's first bytes (the whole file, or at
// least its first megabyte) and the record layout for a file of fileSize bytes.
DatHeader parseDatHeader(const uint8_t* data, size_t available, uint64_t fileSize);

// True when the header lines are those of a DAT event file (a "Data file
// containing" key, and none of the raw EVT keys).
bool isDatHeader(const DatHeader& header);

}  // namespace orvane::formats
