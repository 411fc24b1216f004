// Builds AEDAT 2.0 and AEDAT 3.x files byte by byte as their documentation
// describes them, for the tests of their readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace aedat_legacy_test {

// ---- AEDAT 2: "#" lines, then big-endian (address, time) pairs ----

// An AEDAT 2 record or an AEDAT 3 event: address or data word, and time.
struct Word {
    uint32_t address;
    uint32_t time;
};

inline std::string aedat2(const std::string& headerLines, const std::vector<Word>& words,
                          const std::string& tail = "")
{
    std::string b = "#!AER-DAT2.0\r\n" + headerLines;
    for (const Word& w : words)
        for (uint32_t v : {w.address, w.time})
            for (int shift : {24, 16, 8, 0}) b.push_back(char((v >> shift) & 0xFF));
    return b + tail;
}

inline uint32_t dvs128(uint32_t x, uint32_t y, uint32_t on)
{
    return y << 8 | x << 1 | on;
}
inline uint32_t davis(uint32_t x, uint32_t y, uint32_t on)
{
    return y << 22 | x << 12 | on << 11;
}

// ---- AEDAT 3: "#" lines, then packets of a 28-byte header and events ----

struct Aedat3 {
    std::string bytes;
    explicit Aedat3(const std::string& header) : bytes(header) {}
    // A packet of 8-byte events (data word, time) unless eventSize says more.
    void packet(int16_t type, int16_t source, int32_t overflow, const std::vector<Word>& events,
                int32_t eventSize = 8, int32_t tsOffset = 4, int32_t capacity = -1)
    {
        const int16_t head16[2] = {type, source};
        const int32_t n = int32_t(events.size());
        const int32_t head32[6] = {eventSize, tsOffset, overflow, capacity < 0 ? n : capacity, n, n};
        bytes.append(reinterpret_cast<const char*>(head16), 4);
        bytes.append(reinterpret_cast<const char*>(head32), 24);
        for (const Word& e : events) {
            std::string event(size_t(eventSize), '\0');
            std::memcpy(&event[0], &e.address, 4);
            std::memcpy(&event[size_t(tsOffset)], &e.time, 4);
            bytes += event;
        }
    }
};

inline uint32_t polarity(uint32_t x, uint32_t y, uint32_t on, bool valid = true)
{
    return x << 17 | y << 2 | on << 1 | (valid ? 1u : 0u);
}

}  // namespace aedat_legacy_test
