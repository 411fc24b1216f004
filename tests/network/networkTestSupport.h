// Helpers of the network tests: a receiving client that keeps what it gets,
// waits on conditions, and the bytes of a stream made by our own encoder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/Aedat4Packets.h"
#include "formats/formatsTestSupport.h"
#include "network/StreamClient.h"

namespace network_test {

using orvane::Event2D;
using orvane::formats::Aedat4Compression;
using namespace std::chrono_literals;

// Upper bound of every wait: far beyond what a loaded machine or a sanitizer build needs.
constexpr auto kPatience = 120s;

// A client that keeps every event, the header and how the stream ended.
class Receiver {
public:
    explicit Receiver(orvane::network::Endpoint where)
    {
        orvane::network::ClientCallbacks cb;
        cb.connected = [this] {
            std::lock_guard<std::mutex> g(m);
            connected = true;
            changed.notify_all();
        };
        cb.header = [this](const orvane::network::StreamHeader& h) {
            std::lock_guard<std::mutex> g(m);
            header = h;
            headerSeen = true;
            changed.notify_all();
        };
        cb.events = [this](const Event2D* first, const Event2D* last) {
            std::lock_guard<std::mutex> g(m);
            events.insert(events.end(), first, last);
            changed.notify_all();
        };
        cb.ended = [this](const std::string& why, bool error) {
            std::lock_guard<std::mutex> g(m);
            ended = true;
            endedWhy = why;
            endedWithError = error;
            changed.notify_all();
        };
        client = std::make_unique<orvane::network::StreamClient>(std::move(where), std::move(cb));
        client->start();
    }

    // Waits until pred() (called with the lock held) holds; false after kPatience.
    template <class Pred>
    bool waitUntil(Pred pred)
    {
        std::unique_lock<std::mutex> g(m);
        return changed.wait_for(g, kPatience, pred);
    }
    bool waitConnected()
    {
        return waitUntil([this] { return connected || ended; }) && connected;
    }
    bool waitEnded()
    {
        return waitUntil([this] { return ended; });
    }
    bool waitEvents(size_t n)
    {
        return waitUntil([this, n] { return events.size() >= n || ended; }) && events.size() >= n;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(m);
        return events.size();
    }

    std::mutex m;
    std::condition_variable changed;
    bool connected = false;
    bool headerSeen = false;
    orvane::network::StreamHeader header;
    std::vector<Event2D> events;
    bool ended = false;
    std::string endedWhy;
    bool endedWithError = false;
    std::unique_ptr<orvane::network::StreamClient> client;  // last: stopped before the rest goes
};

inline void appendBytes(std::string& out, const void* p, size_t n)
{
    out.append(static_cast<const char*>(p), n);
}

// One packet of the stream: id, size, payload.
inline std::string packetBytes(int32_t stream, const std::string& payload)
{
    std::string out;
    const int32_t head[2] = {stream, int32_t(payload.size())};
    appendBytes(out, head, 8);
    return out + payload;
}

// The whole stream of these events, packets of at most perPacket events.
inline std::string streamBytes(const std::vector<Event2D>& events, Aedat4Compression c, uint16_t width,
                               uint16_t height, size_t perPacket = 1000)
{
    const std::vector<uint8_t> header = orvane::formats::aedat4HeaderBuffer(c, width, height);
    std::string out(header.begin(), header.end());
    std::vector<uint8_t> payload;
    std::string error;
    for (size_t i = 0; i < events.size(); i += perPacket) {
        const size_t n = std::min(perPacket, events.size() - i);
        EXPECT_TRUE(orvane::formats::encodeAedat4EventPacket(c, events.data() + i, n, payload, error))
            << error;
        out += packetBytes(0, std::string(payload.begin(), payload.end()));
    }
    return out;
}

}  // namespace network_test
