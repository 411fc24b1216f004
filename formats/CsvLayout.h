// The rows of an event text file: one event per line, t x y p separated by
// commas, spaces or tabs; an optional first line naming the columns (in any
// order); '#' comment lines. Times are microseconds, or seconds when the
// first row's time has a decimal point or an exponent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::formats {

struct CsvLayout {
    int column[4] = {0, 1, 2, 3};  // column of t, x, y, p
    int columns = 4;               // columns a row needs
    bool named = false;            // a header line names the columns
    bool seconds = false;          // times in seconds
    uint64_t dataStart = 0;        // offset of the first line after the header line
};

// One parsed row.
struct CsvRow {
    uint64_t t = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t p = 0;
};

// Finds the layout in the first bytes of a text; false with the reason in
// error when they are not event rows.
bool findCsvLayout(const char* data, size_t size, CsvLayout& layout, std::string& error);

// The next line at or after `at` that is not empty and not a comment:
// [lineStart, lineEnd) without the line break; returns false at the end.
bool nextCsvLine(const char* data, uint64_t size, uint64_t& at, uint64_t& lineStart, uint64_t& lineEnd);

// Parses one row; false when it is not a row of the layout.
bool parseCsvRow(const char* begin, const char* end, const CsvLayout& layout, CsvRow& row);

}  // namespace orvane::formats
