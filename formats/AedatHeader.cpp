/*
 * Parses the leading '#' text lines of an AEDAT file. A first line starting with "#!AER-DAT" gives
 * the version; every other line is kept without its '#', and dataOffset moves past each accepted
 * line. aedatHeaderValue looks up "key: value" lines without regard to case, and aedatChip maps a
 * chip name to its kind and geometry.
 */
#include "formats/AedatHeader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace orvane::formats {
namespace {

constexpr size_t kMaxLine = size_t(1) << 20;

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    const size_t from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t") + 1 - from);
}

}  // namespace

AedatHeader parseAedatHeader(const uint8_t* data, size_t size, const char* endLine)
{
    AedatHeader h;
    size_t at = 0;
    bool first = true;
    // A line is accepted only if it ends in '\n' within 1 MiB and holds no control character other
    // than tab or CR. Otherwise, or at a last line with no newline, parsing stops and the data is
    // taken to start there.
    while (at < size && data[at] == '#') {
        const size_t limit = std::min(size, at + kMaxLine);
        size_t end = at;
        bool text = true;
        while (end < limit && data[end] != '\n') {
            const uint8_t c = data[end];
            if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) text = false;
            ++end;
        }
        if (end == limit || !text) break;  // not a text line: the data starts here
        size_t lineEnd = end;
        if (lineEnd > at && data[lineEnd - 1] == '\r') --lineEnd;
        const std::string line(reinterpret_cast<const char*>(data + at), lineEnd - at);
        at = end + 1;
        // Example: "#!AER-DAT3.1" gives major 3 and minor 1; a line with no dot gives minor 0.
        if (first && line.compare(0, 9, "#!AER-DAT") == 0) {
            h.major = std::atoi(line.c_str() + 9);
            const size_t dot = line.find('.', 9);
            h.minor = dot == std::string::npos ? 0 : std::atoi(line.c_str() + dot + 1);
        } else {
            h.lines.push_back(line.substr(1));
        }
        first = false;
        h.dataOffset = at;
        // endLine is compared with the whole line, '#' included, and the offset already points
        // past that line.
        if (endLine && line == endLine) {
            h.ended = true;
            break;
        }
    }
    return h;
}

// The first matching key wins, and both key and value are trimmed of spaces and tabs; a missing
// key gives an empty string.
std::string aedatHeaderValue(const AedatHeader& header, const std::string& key)
{
    const std::string wanted = lower(key);
    for (const std::string& line : header.lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (lower(trimmed(line.substr(0, colon))) == wanted) return trimmed(line.substr(colon + 1));
    }
    return {};
}

// The specific DAVIS models are tested before the plain "davis" match, which has no geometry; an
// unknown name gives a default AedatChip.
AedatChip aedatChip(const std::string& name)
{
    const std::string n = lower(name);
    const auto has = [&n](const char* part) { return n.find(part) != std::string::npos; };
    if (has("dvs128") || has("tmpdiff128")) return {AedatChip::Dvs128, 128, 128};
    if (has("davis240")) return {AedatChip::Davis, 240, 180};
    if (has("davis346")) return {AedatChip::Davis, 346, 260};
    if (has("davis640")) return {AedatChip::Davis, 640, 480};
    if (has("davis")) return {AedatChip::Davis, 0, 0};
    return {};
}

}  // namespace orvane::formats
