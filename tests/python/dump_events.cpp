// Writes the events of a recording, as the C++ readers give them, to a file
// of 16-byte records (t int64, x int16, y int16, p uint8, three zero bytes):
// the reference the Python tests compare the module's arrays with. Reads in
// file order through readNextEvents, another path than the module's. With
// filter options (those of orvane-raw filter-stats), the events are those
// the filter chain passes at the recording's frame size, run after run.
//   orvane_dump_events RECORDING OUT [--roi X,Y,W,H] [--flip-x] [--flip-y]
//                      [--hot-pixels auto|MASK.png] [--refractory US] [--baf US[,N]]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "filterOptions.h"
#include "filters/FilterChain.h"
#include "formats/openRecording.h"
#include "render/recordingFrameSize.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvane_dump_events RECORDING OUT [filter options]\n");
        return 2;
    }
    FilterOptions options(false);
    for (int i = 3; i < argc; ++i) {
        const int taken = parseFilterOption(argc, argv, i, options);
        if (taken <= 0) {
            std::fprintf(stderr, "orvane_dump_events: bad argument \"%s\"\n", argv[i]);
            return 2;
        }
        i += taken - 1;
    }
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(argv[1]);
    if (!opened.reader) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return 1;
    }
    std::string error;
    if (!prepareHotPixels(options, *opened.reader, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const cv::Size size = render::recordingFrameSize(*opened.reader);
    filters::FilterChain chain(size.width, size.height);
    chain.setSettings(options.filters);
    uint64_t start = 0;
    opened.reader->getStartTimestamp(start);
    if (!opened.reader->seekTime(start)) return 1;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    while (auto events = opened.reader->readNextEvents(1 << 16)) {
        chain.apply(*events);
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
