// Writes the events of a recording, as the C++ readers give them, to a file
// of 16-byte records (t int64, x int16, y int16, p uint8, three zero bytes):
// the reference the Python tests compare the module's arrays with. Reads in
// file order through readNextEvents, another path than the module's.
//   orvane_dump_events RECORDING OUT
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/openRecording.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvane_dump_events RECORDING OUT\n");
        return 2;
    }
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(argv[1]);
    if (!opened.reader) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    while (auto events = opened.reader->readNextEvents(1 << 16)) {
        for (const orvane::Event2D& e : *events) {
            unsigned char record[16] = {};
            const int64_t t = int64_t(e.timestamp);
            const int16_t x = int16_t(e.x), y = int16_t(e.y);
            std::memcpy(record, &t, 8);
            std::memcpy(record + 8, &x, 2);
            std::memcpy(record + 10, &y, 2);
            record[12] = e.polarity;
            if (std::fwrite(record, 1, 16, out) != 16) return 1;
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
