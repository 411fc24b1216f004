/*
 * Recognises and parses event text rows. findCsvLayout looks at the first non-comment line. If it
 * has four or more tokens that all parse as numbers, it is a data row with the default t, x, y, p
 * columns. Otherwise it is read as a header naming the columns, and the line after it becomes the
 * first row. The first row's time token then decides whether times are seconds, and the row must
 * parse with the layout. Readers then walk the remaining lines with nextCsvLine and parseCsvRow
 * using that layout.
 */
#include "formats/CsvLayout.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/eventFieldNames.h"

namespace orvane::formats {
namespace {

// Caps the header split and sizes the token arrays in parseCsvRow. A named layout's columns is one
// past the largest index among at most 64 tokens, so it never exceeds this and those arrays stay
// in range.
constexpr int kMaxColumns = 64;

// A run of separators counts as one, so an empty field between two commas does not make a column.
inline bool isSeparator(char c)
{
    return c == ',' || c == ' ' || c == '\t' || c == ';';
}

// Splits a line into at most kMaxColumns tokens; false when it has more.
bool split(const char* b, const char* e, std::vector<std::pair<const char*, const char*>>& tokens)
{
    tokens.clear();
    const char* p = b;
    while (p != e) {
        while (p != e && isSeparator(*p)) ++p;
        if (p == e) break;
        const char* s = p;
        while (p != e && !isSeparator(*p)) ++p;
        // The check comes after a token is scanned, so a line of exactly 64 tokens passes and only
        // a 65th makes the split fail.
        if (tokens.size() == kMaxColumns) return false;
        tokens.emplace_back(s, p);
    }
    return true;
}

// Any '.', 'e' or 'E' counts, so a first time of "1.5" or "2e3" switches the whole file to
// seconds.
bool hasFraction(const char* b, const char* e)
{
    for (const char* p = b; p != e; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E') return true;
    return false;
}

bool parseInteger(const char* b, const char* e, int64_t& v)
{
    // std::from_chars does not accept a leading '+', so it is skipped here; a '-' stays and is
    // parsed.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // Requiring ptr == e rejects partial matches: "12abc" fails, and "1.5" fails here and falls
    // back to parseReal.
    return r.ec == std::errc() && r.ptr == e;
}

bool parseReal(const char* b, const char* e, double& v)
{
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // isfinite rejects the "inf" and "nan" spellings that from_chars accepts.
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// A number as an integer (reals truncated); false when it is not one.
bool parseNumber(const char* b, const char* e, int64_t& v)
{
    if (parseInteger(b, e, v)) return true;
    double d = 0;
    // The 9e18 bound keeps the cast below the int64 limit of about 9.22e18. The cast truncates
    // toward zero, so "3.9" gives 3 and "-0.5" gives 0.
    if (!parseReal(b, e, d) || std::fabs(d) > 9e18) return false;
    v = int64_t(d);
    return true;
}

}  // namespace

// Strips leading spaces, tabs and commas and trailing CR, spaces and tabs, so CRLF and indented
// rows work. at moves past the newline, or to size, before the line is judged, so every call makes
// progress even over skipped lines.
bool nextCsvLine(const char* data, uint64_t size, uint64_t& at, uint64_t& lineStart, uint64_t& lineEnd)
{
    while (at < size) {
        const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', size_t(size - at)));
        const uint64_t end = nl ? uint64_t(nl - data) : size;
        uint64_t s = at, t = end;
        at = nl ? end + 1 : size;
        while (s < t && (data[s] == ' ' || data[s] == '\t' || data[s] == ',')) ++s;
        while (t > s && (data[t - 1] == '\r' || data[t - 1] == ' ' || data[t - 1] == '\t')) --t;
        // The '#' test comes after trimming, so an indented "  # note" is a comment too.
        if (s == t || data[s] == '#') continue;
        lineStart = s;
        lineEnd = t;
        return true;
    }
    return false;
}

bool findCsvLayout(const char* data, size_t size, CsvLayout& layout, std::string& error)
{
    // Reset first, so a call that fails leaves the default layout behind rather than a partial
    // one.
    layout = CsvLayout{};
    uint64_t at = 0, s = 0, e = 0;
    std::vector<std::pair<const char*, const char*>> tokens;
    if (!nextCsvLine(data, size, at, s, e)) {
        error = "the text has no event rows";
        return false;
    }
    if (!split(data + s, data + e, tokens)) {
        error = "a text line with more than 64 columns";
        return false;
    }
    int64_t ignored = 0;
    // Fewer than four tokens can never be a row; such a line can only be a header.
    bool numeric = tokens.size() >= 4;
    for (const auto& t : tokens) numeric = numeric && parseNumber(t.first, t.second, ignored);
    if (!numeric) {
        // A header line naming the columns.
        bool found[4] = {};
        for (size_t i = 0; i < tokens.size(); ++i) {
            std::string name(tokens[i].first, tokens[i].second);
            // Strips matching quotes, so "\"t\"" and "'x'" are looked up as t and x.
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
                name.back() == name.front())
                name = name.substr(1, name.size() - 2);
            const EventField f = eventFieldOf(name);
            // Unknown names and repeated fields are skipped, so for "t,t,x,y,p" the first t,
            // column 0, is used.
            if (f == EventField::None || found[int(f)]) continue;
            found[int(f)] = true;
            layout.column[int(f)] = int(i);
        }
        if (!(found[0] && found[1] && found[2] && found[3])) {
            error = "the first text line is neither an event row (t x y p) nor a header naming t, x, y and p";
            return false;
        }
        layout.named = true;
        layout.columns = 0;
        // columns is one past the rightmost named field. With fields in columns 1, 2, 3 and 5 it
        // is 6, and anything after column 5 is never read.
        for (int c : layout.column) layout.columns = std::max(layout.columns, c + 1);
        // at already points past the header line, so rows are counted from there; without a header
        // dataStart stays 0.
        layout.dataStart = at;
        // A header with no rows after it is still accepted.
        if (!nextCsvLine(data, size, at, s, e)) return true;  // a header without rows
        // A second line that is too wide leaves no tokens, so seconds stays false; the row is
        // still checked below.
        if (!split(data + s, data + e, tokens)) tokens.clear();
    }
    // Guards the index into tokens: the time column must exist on this line before its text is
    // inspected.
    if (int(tokens.size()) >= layout.columns) {
        const auto& t = tokens[size_t(layout.column[0])];
        layout.seconds = hasFraction(t.first, t.second);
    }
    CsvRow row;
    // s and e now hold the first data row: the first line itself, or the line after the header.
    if (!parseCsvRow(data + s, data + e, layout, row)) {
        error = "the first text row is not t, x, y, p numbers";
        return false;
    }
    return true;
}

// Scans only layout.columns tokens, so tokens past the last needed column are never read or
// checked. A line with fewer tokens fails.
bool parseCsvRow(const char* b, const char* e, const CsvLayout& layout, CsvRow& row)
{
    const char* starts[kMaxColumns];
    const char* ends[kMaxColumns];
    int n = 0;
    const char* p = b;
    while (p != e && n < layout.columns) {
        while (p != e && isSeparator(*p)) ++p;
        if (p == e) break;
        starts[n] = p;
        while (p != e && !isSeparator(*p)) ++p;
        ends[n++] = p;
    }
    if (n < layout.columns) return false;
    const int ct = layout.column[0], cx = layout.column[1], cy = layout.column[2], cp = layout.column[3];
    if (layout.seconds) {
        double s = 0;
        if (!parseReal(starts[ct], ends[ct], s)) return false;
        // Scales to microseconds and rounds: 1.5 s gives 1500000, and 0.0000004 s gives 0.
        const double us = std::nearbyint(s * 1e6);
        // Negative times become 0, and values at or above 1.8e19 saturate to 2^63 - 1.
        row.t = us > 0 ? (us < 1.8e19 ? uint64_t(us) : ~uint64_t(0) >> 1) : 0;
    } else {
        int64_t t = 0;
        if (!parseNumber(starts[ct], ends[ct], t)) return false;
        // Negative integer times become 0.
        row.t = t > 0 ? uint64_t(t) : 0;
    }
    int64_t x = 0, y = 0, pol = 0;
    if (!parseNumber(starts[cx], ends[cx], x) || !parseNumber(starts[cy], ends[cy], y) ||
        !parseNumber(starts[cp], ends[cp], pol))
        return false;
    // Coordinates must fit uint16; real tokens were truncated first, so "12.7" gives 12 and
    // "65536" fails the row.
    if (x < 0 || y < 0 || x > 65535 || y > 65535) return false;
    row.x = uint16_t(x);
    row.y = uint16_t(y);
    // Any positive polarity gives 1; 0 and negatives such as -1 give 0.
    row.p = pol > 0 ? 1 : 0;
    return true;
}

}  // namespace orvane::formats
