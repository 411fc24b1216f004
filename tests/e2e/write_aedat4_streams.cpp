// Writes the AEDAT 4 file of e2e_formats_streams: two event streams of a
// 346 x 260 sensor, ids 1 and 2, with an IMU stream (id 3) between them.
// Stream 1 runs along the top row, stream 2 down the left column, each edge
// whole in every 10 ms, for the seconds asked, from 2024-05-01 12:00 UTC.
//
//   write_aedat4_streams FILE SECONDS
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "support/Aedat4Builder.h"

namespace {

constexpr int kWidth = 346;
constexpr int kHeight = 260;
constexpr uint64_t kStart = uint64_t(1714564800) * 1000000;

// The events of one 10 ms round along an edge from `t`.
std::vector<orvane::Event2D> round(bool top, uint64_t t)
{
    const int length = top ? kWidth : kHeight;
    std::vector<orvane::Event2D> events;
    for (int i = 0; i < length; ++i) {
        events.emplace_back(uint16_t(top ? i : 0), uint16_t(top ? 0 : i), uint8_t(i % 2),
                            t + uint64_t(i) * 10000 / uint64_t(length));
    }
    return events;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_aedat4_streams FILE SECONDS\n");
        return 2;
    }
    using namespace aedat4_test;
    const int seconds = std::atoi(argv[2]);
    Aedat4Builder b(orvane::formats::Aedat4Compression::Lz4,
                    streamsXml(streamNode(1, "EVTS", kWidth, kHeight) + streamNode(3, "IMUS", 0, 0) +
                               streamNode(2, "EVTS", kWidth, kHeight)));
    for (uint64_t t = 0; t < uint64_t(seconds) * 1000000; t += 10000) {
        b.events(1, round(true, kStart + t));
        b.other(3, "IMU samples");
        b.events(2, round(false, kStart + t + 1000));
    }
    const std::string bytes = b.file(true);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
