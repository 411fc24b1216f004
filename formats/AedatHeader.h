// The text header of AEDAT 2 and AEDAT 3 files: "#" lines (CRLF or LF),
// the first one the version line "#!AER-DAT<major>.<minor>", and the sensor
// sizes of the chips such headers name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::formats {

struct AedatHeader {
    int major = 0;  // from the version line; 0 when there is none
    int minor = 0;
    std::vector<std::string> lines;  // the lines after the version line, without "#" and line end
    uint64_t dataOffset = 0;         // the first byte after the header
    bool ended = false;              // the end line was found (when one was asked for)
};

// Reads the header of the `size` bytes at `data`. With `endLine` (say
// "#!END-HEADER") the header ends after that line; without, at the first
// line that does not start with "#" or that holds bytes no text line holds
// (control bytes other than tab and carriage return): binary data that
// happens to start with "#" ends there too. Lines are at most 1 MB.
AedatHeader parseAedatHeader(const uint8_t* data, size_t size, const char* endLine);

// The value of the first header line "<key>: <value>" (spaces around the
// key allowed, key compared without case); empty when none.
std::string aedatHeaderValue(const AedatHeader& header, const std::string& key);

// A chip named in a header (a class or device name holding DVS128,
// Tmpdiff128, DAVIS240, DAVIS346, DAVIS640 or another DAVIS, any case): its
// family and sensor size (0 x 0 when the name gives none).
struct AedatChip {
    enum Family { Unknown, Dvs128, Davis } family = Unknown;
    uint16_t width = 0;
    uint16_t height = 0;
};
AedatChip aedatChip(const std::string& name);

}  // namespace orvane::formats
