/*
 * Names a format from the first bytes of a file by testing, in a fixed order where the first match
 * wins: the AEDAT magics, an HDF5 signature, NumPy magic, a zip signature, and "Event Stream". A
 * "% " header is split into DAT or raw EVT by parsing it as a DAT header. Failing all of these,
 * text is taken as CSV when findCsvLayout finds a column layout.
 */
#include "formats/detectRecordingFormat.h"

#include <cstring>
#include <string>

#include "formats/CsvLayout.h"
#include "formats/DatHeader.h"
#include "formats/NpyHeader.h"

namespace orvane::formats {
namespace {

bool startsWith(const uint8_t* head, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(head, magic, n) == 0;
}

bool hasHdf5Signature(const uint8_t* head, size_t size)
{
    // The signature is looked for at offset 0 and at offsets 512 to 8192 that double each time,
    // each only when all 8 bytes lie within the head.
    static const char kSignature[] = "\x89HDF\r\n\x1a\n";
    for (size_t at : {size_t(0), size_t(512), size_t(1024), size_t(2048), size_t(4096), size_t(8192)})
        if (size >= at + 8 && std::memcmp(head + at, kSignature, 8) == 0) return true;
    return false;
}

bool isText(const uint8_t* head, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = head[i];
        // Control characters other than newline, carriage return and tab reject the text, as does
        // DEL; bytes from 0x80 up pass, so UTF-8 text is accepted.
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
        if (c == 0x7F) return false;
    }
    // An empty head is never text.
    return size > 0;
}

}  // namespace

const char* recordingFormatName(RecordingFormat format)
{
    switch (format) {
        case RecordingFormat::RawEvt:
            return "raw EVT";
        case RecordingFormat::Dat:
            return "DAT";
        case RecordingFormat::Npy:
            return "NumPy";
        case RecordingFormat::Npz:
            return "NumPy archive (.npz)";
        case RecordingFormat::Csv:
            return "CSV";
        case RecordingFormat::Aedat4:
            return "AEDAT 4";
        case RecordingFormat::Aedat3:
            return "AEDAT 3";
        case RecordingFormat::Aedat2:
            return "AEDAT 2";
        case RecordingFormat::Hdf5:
            return "HDF5";
        case RecordingFormat::EventStream:
            return "Event Stream";
        case RecordingFormat::Unknown:
            break;
    }
    return "unknown";
}

RecordingFormat detectRecordingFormat(const uint8_t* head, size_t size, uint64_t fileSize)
{
    // AEDAT 4 is matched with its full line ending; AEDAT 3 and 2 are matched only up to the dot
    // before the minor version.
    if (startsWith(head, size, "#!AER-DAT4.0\r\n", 14)) return RecordingFormat::Aedat4;
    if (startsWith(head, size, "#!AER-DAT3.", 11)) return RecordingFormat::Aedat3;
    if (startsWith(head, size, "#!AER-DAT2.", 11)) return RecordingFormat::Aedat2;
    if (hasHdf5Signature(head, size)) return RecordingFormat::Hdf5;
    if (hasNpyMagic(head, size)) return RecordingFormat::Npy;
    if (startsWith(head, size, "PK\x03\x04", 4)) return RecordingFormat::Npz;
    if (startsWith(head, size, "Event Stream", 12)) return RecordingFormat::EventStream;
    if (startsWith(head, size, "% ", 2)) {
        const DatHeader h = parseDatHeader(head, size, fileSize);
        // Any "% " header that does not parse as DAT counts as raw EVT; whether the driver can
        // read it is decided when it is opened.
        return isDatHeader(h) ? RecordingFormat::Dat : RecordingFormat::RawEvt;
    }
    if (isText(head, size)) {
        // Up to the last whole line of what was read.
        size_t textEnd = size;
        // When the head is the whole file, its last line counts even without a newline. Otherwise
        // a cut trailing line is dropped, and a head with no newline at all leaves nothing.
        if (size < fileSize)
            while (textEnd > 0 && head[textEnd - 1] != '\n') --textEnd;
        CsvLayout layout;
        std::string ignored;
        // The reason findCsvLayout gives for a failure is not used here.
        if (findCsvLayout(reinterpret_cast<const char*>(head), textEnd, layout, ignored))
            return RecordingFormat::Csv;
    }
    return RecordingFormat::Unknown;
}

}  // namespace orvane::formats
