// A server of an AEDAT 4 network stream: listens on a TCP address (the
// loopback one unless told otherwise) or a Unix socket, and sends every
// client the stream header first, then the event packets from the time it
// joined. Each packet is encoded once; every client has a bounded queue and a
// sender thread of its own, so that a client that cannot keep up is dropped
// (with a log line) and never slows the others. Only the server sends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/Aedat4Compression.h"
#include "network/Socket.h"
#include "orvane/driver.h"

namespace orvane::network {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 7777;  // 0: one the system chooses (see StreamServer::port())
    std::string unixPath;  // a Unix socket instead of TCP, when not empty
    formats::Aedat4Compression compression = formats::Aedat4Compression::Lz4;
    uint16_t width = 1280;
    uint16_t height = 720;
    size_t maxQueueBytes = size_t(64) << 20;      // a client with more than this waiting is dropped
    std::function<void(const std::string&)> log;  // from any thread; stderr when empty
};

class StreamServer {
public:
    explicit StreamServer(ServerOptions options);
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Listens and starts accepting; false with the reason when it cannot.
    bool start(std::string& error);
    uint16_t port() const { return boundPort; }

    // Sends the events (in time order) to every client, as packets of at
    // most kAedat4PacketEvents events. False (error says why) when they
    // cannot be encoded.
    bool send(const Event2D* first, const Event2D* last, std::string& error);

    // A packet's payload as an AEDAT 4 file holds it.
    struct StoredPayload {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
    };
    // Sends packets whose payloads are already compressed as the stream's
    // header says (those of an AEDAT 4 file of that compression) as they
    // are, under the stream's id: nothing is decoded or encoded again. Each
    // is first checked as a client reads it (decompressed, an event packet):
    // one a client would refuse is left out and counted in `refused`. The
    // events of the packets sent.
    uint64_t forward(const StoredPayload* first, const StoredPayload* last, uint64_t& refused);

    // Clients connected now, and since the start.
    size_t clients() const;
    uint64_t clientsAccepted() const { return accepted.load(); }
    uint64_t clientsDropped() const { return dropped.load(); }
    // Waits until at least n clients are connected, or stop(), or the time is up.
    bool waitForClients(size_t n, int timeoutMs);

    // Stops accepting, lets every client receive what is queued for it (at
    // most timeoutMs), then closes the connections.
    void finish(int timeoutMs = 10000);
    // Stops at once: connections closed, queues dropped. Any thread.
    void stop();

private:
    struct Client;
    void acceptLoop();
    void sendLoop(Client& c);
    void reap();
    struct BufferPool;
    // The packets joined in a buffer of the pool.
    template <class Payload>
    std::shared_ptr<const std::vector<uint8_t>> joined(const std::vector<Payload>& payloads);
    // Queues the bytes for every client (dropping those too far behind).
    void share(std::shared_ptr<const std::vector<uint8_t>> bytes);
    void log(const std::string& line) const;

    ServerOptions options;
    Socket listener;
    uint16_t boundPort = 0;
    std::vector<uint8_t> header;
    std::shared_ptr<BufferPool> pool;
    std::thread acceptor;
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> accepted{0};
    std::atomic<uint64_t> dropped{0};
    mutable std::mutex lock;  // guards clients
    std::condition_variable clientsChanged;
    std::list<std::unique_ptr<Client>> clients_;
};

}  // namespace orvane::network
