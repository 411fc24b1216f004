/*
 * Writes events as CSV text. begin writes the header line. Each append formats its batch into a
 * reused buffer with to_chars and writes it in one call, and finish closes the file. Failures are
 * reported through fail with the output file's error.
 */
#include "formats/CsvWriter.h"

#include <charconv>

namespace orvane::formats {

bool CsvWriter::begin(const std::string& temporaryPath, const WriterOptions&)
{
    if (!out.open(temporaryPath) || !out.write(std::string("t,x,y,p\n"))) return fail(out.error());
    return true;
}

bool CsvWriter::append(const Event2D* first, const Event2D* last)
{
    // Forty bytes per event covers the longest line, 34 bytes: a 20-digit time, two 5-digit
    // coordinates, three commas, a polarity digit and a newline.
    text.resize(size_t(last - first) * 40);
    char* p = text.data();
    char* end = p + text.size();
    for (const Event2D* e = first; e != last; ++e) {
        p = std::to_chars(p, end, e->timestamp).ptr;
        *p++ = ',';
        p = std::to_chars(p, end, e->x).ptr;
        *p++ = ',';
        p = std::to_chars(p, end, e->y).ptr;
        *p++ = ',';
        *p++ = e->polarity ? '1' : '0';
        *p++ = '\n';
    }
    if (!out.write(text.data(), size_t(p - text.data()))) return fail(out.error());
    return true;
}

bool CsvWriter::finish()
{
    if (!out.close()) return fail(out.error());
    return true;
}

}  // namespace orvane::formats
