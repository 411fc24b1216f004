/*
 * Parses the "% key value" text header of a raw event file into a RawHeader. Lines are read while
 * each starts with '%', up to "% end" or the first byte that is not '%', and dataOffset is set to
 * the byte after the last line taken. The encoding and frame size come first from the "format"
 * key; the "evt" and "geometry" keys are consulted only for what format left unset. The helpers in
 * the anonymous namespace serve only this parse.
 */
#include "raw_header.h"

#include <cstring>
#include <vector>

namespace orvane::detail {
namespace {

// Carriage returns are stripped too, so CRLF line ends parse like LF.
std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Every separator splits, empty pieces are kept, and the result has at least one element, which
// makes parts[0] below always valid; "a;;b" gives "a", "", "b".
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = s.find(sep, start);
        parts.push_back(trim(s.substr(start, p == std::string::npos ? std::string::npos : p - start)));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

// A positive size that fits 16 bits, or 0.
uint16_t parseSize(const std::string& s)
{
    // More than five characters is rejected before the loop, so v cannot overflow; "65536" and "0"
    // both end as 0, so 0 always means no usable size.
    if (s.empty() || s.size() > 5) return 0;
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + uint32_t(c - '0');
    }
    return v > 0 && v <= 65535 ? uint16_t(v) : 0;
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

const char* encodingName(Encoding e)
{
    switch (e) {
        case Encoding::Evt3:
            return "EVT3";
        case Encoding::Evt2:
            return "EVT2";
        case Encoding::Evt21:
            return "EVT21";
        default:
            return "";
    }
}

RawHeader parseRawHeader(const char* data, size_t size)
{
    RawHeader h;
    size_t pos = 0;
    // With no "% end" line, the first byte that is not '%' ends the header and begins the binary
    // data.
    while (pos < size && data[pos] == '%') {
        const void* nl = std::memchr(data + pos, '\n', size - pos);
        // A last line with no newline runs to size, and pos then becomes size.
        const size_t lineEnd = nl ? size_t(static_cast<const char*>(nl) - data) : size;
        const std::string line = trim(std::string(data + pos + 1, lineEnd - pos - 1));
        pos = nl ? lineEnd + 1 : size;
        // The "end" line is consumed, so dataOffset points past it.
        if (line == "end") break;
        size_t sp = 0;
        while (sp < line.size() && line[sp] != ' ' && line[sp] != '\t') ++sp;
        const std::string key = line.substr(0, sp);
        if (key.empty()) continue;
        // emplace keeps the first value of a repeated key.
        h.keys.emplace(key, trim(line.substr(sp)));
    }
    h.dataOffset = pos;

    auto it = h.keys.find("format");
    if (it != h.keys.end()) {
        const std::vector<std::string> parts = split(it->second, ';');
        // The name is compared case-insensitively in both "EVT3" and "EVT3.0" forms, while option
        // keys below must match exactly.
        const std::string name = upper(parts[0]);
        if (name == "EVT3" || name == "EVT3.0")
            h.encoding = Encoding::Evt3;
        else if (name == "EVT2" || name == "EVT2.0")
            h.encoding = Encoding::Evt2;
        else if (name == "EVT21" || name == "EVT2.1")
            h.encoding = Encoding::Evt21;
        for (size_t i = 1; i < parts.size(); ++i) {
            const size_t eq = parts[i].find('=');
            if (eq == std::string::npos) continue;
            const std::string k = trim(parts[i].substr(0, eq));
            const std::string v = trim(parts[i].substr(eq + 1));
            // A bad width or height value gives 0, which lets geometry fill the size in below.
            if (k == "width")
                h.width = parseSize(v);
            else if (k == "height")
                h.height = parseSize(v);
            else if (k == "endianness")
                h.legacyEndianness = (v == "legacy");
        }
    }
    if (h.encoding == Encoding::Unknown) {
        it = h.keys.find("evt");
        if (it != h.keys.end()) {
            const std::string v = it->second;
            if (v == "3.0")
                h.encoding = Encoding::Evt3;
            else if (v == "2.0")
                h.encoding = Encoding::Evt2;
            else if (v == "2.1")
                h.encoding = Encoding::Evt21;
        }
    }
    // Geometry "WxH" is used only when both sides parse, and then replaces both values: width=640
    // with no height in format, plus "1280x720", ends as 1280x720.
    if (h.width == 0 || h.height == 0) {
        it = h.keys.find("geometry");
        if (it != h.keys.end()) {
            const size_t x = it->second.find('x');
            if (x != std::string::npos) {
                const uint16_t w = parseSize(trim(it->second.substr(0, x)));
                const uint16_t hh = parseSize(trim(it->second.substr(x + 1)));
                if (w && hh) {
                    h.width = w;
                    h.height = hh;
                }
            }
        }
    }
    // An endianness=legacy option on any other format is discarded.
    if (h.encoding != Encoding::Evt21) h.legacyEndianness = false;
    return h;
}

}  // namespace orvane::detail
