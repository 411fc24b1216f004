// A client of an AEDAT 4 network stream: connects to a TCP host:port or a
// Unix socket on its own reader thread, parses what arrives and delivers the
// header and the event runs through callbacks, on that thread (the event
// packets are decompressed and decoded meanwhile on worker threads, one per
// core up to four, and handed back in order). The end of the
// stream (the server closed it, an error, a hostile peer) is reported once;
// stop() ends it from any thread, the callbacks' own included (a client is
// not destroyed by its own callbacks).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "network/Endpoint.h"
#include "network/Socket.h"
#include "network/StreamParser.h"

namespace orvane::network {

struct ClientCallbacks {
    std::function<void()> connected;
    StreamParser::HeaderHandler header;
    StreamParser::EventsHandler events;
    // The stream ended: why (for the user); error is false when the server
    // closed it between two packets. Not called after stop().
    std::function<void(const std::string& why, bool error)> ended;
};

class StreamClient {
public:
    StreamClient(Endpoint endpoint, ClientCallbacks callbacks, StreamLimits limits = {});
    ~StreamClient();
    StreamClient(const StreamClient&) = delete;
    StreamClient& operator=(const StreamClient&) = delete;

    // Starts the reader thread, which connects (at most connectTimeoutMs).
    void start(int connectTimeoutMs = 10000);
    // Ends the connection and the thread; no callback comes after it returns
    // (unless it is called from a callback, which then ends first).
    void stop();

    const Endpoint& endpoint() const { return where; }
    uint64_t bytesReceived() const { return bytes.load(std::memory_order_relaxed); }

private:
    void run(int connectTimeoutMs);

    Endpoint where;
    ClientCallbacks callbacks;
    StreamLimits limits;
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> bytes{0};
    std::mutex socketLock;  // guards `socket` between the reader and stop()
    Socket socket;
};

}  // namespace orvane::network
