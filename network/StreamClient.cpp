#include "network/StreamClient.h"

#include <algorithm>
#include <vector>

#include "network/PacketPipeline.h"

namespace orvane::network {
namespace {

// Bytes asked of the socket at a time.
constexpr size_t kReceiveBytes = size_t(1) << 20;

}  // namespace

StreamClient::StreamClient(Endpoint endpoint, ClientCallbacks callbacks_, StreamLimits limits_)
    : where(std::move(endpoint)), callbacks(std::move(callbacks_)), limits(limits_)
{
}

StreamClient::~StreamClient()
{
    stop();
    if (reader.joinable()) reader.detach();  // destroyed by its own callback: the thread ends on its own
}

void StreamClient::start(int connectTimeoutMs)
{
    if (reader.joinable()) return;
    stopping = false;
    reader = std::thread([this, connectTimeoutMs] { run(connectTimeoutMs); });
}

void StreamClient::stop()
{
    stopping = true;
    {
        std::lock_guard<std::mutex> lock(socketLock);
        socket.shutdown();
    }
    // From a callback, the thread ends when the callback returns (and is joined later).
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) reader.join();
}

void StreamClient::run(int connectTimeoutMs)
{
    std::string error;
    Socket s = where.isUnix()
                   ? Socket::connectUnix(where.unixPath, error)
                   : Socket::connectTcp(where.host, where.port, connectTimeoutMs, &stopping, error);
    if (!s.valid()) {
        if (!stopping && callbacks.ended) callbacks.ended(error, true);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(socketLock);
        if (stopping) return;
        socket = std::move(s);
    }
    if (callbacks.connected) callbacks.connected();
    // Nothing is delivered after stop(), even from the rest of a piece being parsed.
    auto deliver = [this](const Event2D* first, const Event2D* last) {
        if (!stopping && callbacks.events) callbacks.events(first, last);
    };
    // Event packets are decoded on other threads, several at once, once the
    // header says how; their events come back here in order.
    std::unique_ptr<PacketPipeline> pipeline;
    std::unique_ptr<StreamParser> parser;
    parser = std::make_unique<StreamParser>(
        [&](const StreamHeader& h) {
            const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
            pipeline = std::make_unique<PacketPipeline>(h, limits, cores, deliver);
            parser->handOnPayloads(
                [&](const uint8_t* payload, size_t size) { pipeline->push(payload, size); });
            if (!stopping && callbacks.header) callbacks.header(h);
        },
        deliver, limits);
    std::vector<uint8_t> buffer(kReceiveBytes);
    std::string why;
    bool failed = false;
    for (;;) {
        const long got = socket.receive(buffer.data(), buffer.size());
        if (stopping) break;
        if (got < 0) {
            why = "the connection failed: " + Socket::lastError();
            failed = true;
            break;
        }
        if (got == 0) {
            if (!parser->headerSeen()) {
                why = "the server closed the connection before sending a stream header";
                failed = true;
            } else if (!parser->atBoundary()) {
                why = "the server closed the connection in the middle of a packet";
                failed = true;
            } else {
                why = "the server closed the connection";
            }
            break;
        }
        bytes.fetch_add(uint64_t(got), std::memory_order_relaxed);
        const bool parsed = parser->feed(buffer.data(), size_t(got));
        // While more bytes are there, packets are decoded as the next ones
        // come; when none are, the reader waits for them all, so that the
        // last packet is not held back until more bytes come.
        if (pipeline && !(socket.readable() ? pipeline->deliverReady() : pipeline->drain())) break;
        if (!parsed) {
            why = "refused the stream: " + parser->error();
            failed = true;
            break;
        }
        if (stopping) break;
    }
    // What was received before the end is handed on first; a packet that
    // cannot be decoded ends the stream there.
    if (pipeline && !stopping && !pipeline->drain()) {
        why = "refused the stream: " + pipeline->error();
        failed = true;
    }
    pipeline.reset();
    {
        std::lock_guard<std::mutex> lock(socketLock);
        socket.shutdown();
    }
    if (!stopping && callbacks.ended) callbacks.ended(why, failed);
}

}  // namespace orvane::network
