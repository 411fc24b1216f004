/*
 * Serves one AEDAT 4 stream to many clients. start() opens the listener, builds the header bytes
 * and runs acceptLoop() on its own thread, which gives each client a sender thread whose queue
 * begins with that header. send() encodes events into packets and forward() checks payloads that
 * are already compressed; both join their packets into one pooled buffer, which share() queues on
 * every live client, or drops the client when its queue would grow past maxQueueBytes. A sender
 * marks its client done under the lock, and reap() joins and removes it on later calls; finish()
 * drains the queues before stop(), while stop() closes everything at once.
 */
#include "network/StreamServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "formats/Aedat4Packets.h"
#include "network/EventPacketDecoder.h"

namespace orvane::network {

using Buffer = std::shared_ptr<const std::vector<uint8_t>>;

// State shared between the threads that queue bytes (the acceptor, share(), finish(), stop()) and
// the client's one sender thread, which takes them off.
struct StreamServer::Client {
    Socket socket;
    std::string peer;
    std::mutex m;
    std::condition_variable wake;
    std::deque<Buffer> queue;  // guarded by m
    size_t queued = 0;         // bytes in queue
    bool closing = false;      // send what is queued, then close
    bool abort = false;        // close now
    std::atomic<bool> done{false};
    std::thread sender;
};

StreamServer::StreamServer(ServerOptions options_)
    : options(std::move(options_)), pool(std::make_shared<BufferPool>())
{
}

StreamServer::~StreamServer()
{
    stop();
}

void StreamServer::log(const std::string& line) const
{
    if (options.log)
        options.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool StreamServer::start(std::string& error)
{
    if (options.unixPath.empty()) {
        listener = Socket::listenTcp(options.bindAddress, options.port, error);
        // Only the TCP branch sets boundPort, so that with port 0 port() reports the one the
        // system chose.
        boundPort = listener.valid() ? listener.localPort() : 0;
    } else {
        listener = Socket::listenUnix(options.unixPath, error);
    }
    if (!listener.valid()) return false;
    // Built only once listening succeeded; each client gets its own copy of these bytes as the
    // first entry of its queue.
    header = formats::aedat4HeaderBuffer(options.compression, options.width, options.height);
    stopping = false;
    acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void StreamServer::acceptLoop()
{
    for (;;) {
        std::string peer;
        Socket s = listener.accept(peer);
        // Checked before the result is used, so that once stop() or finish() has set stopping,
        // whatever accept returned is dropped and no error is logged.
        if (stopping) break;
        // Any other failure ends accepting for good, while the clients already connected keep
        // being served.
        if (!s.valid()) {
            log("network stream: cannot accept a client: " + Socket::lastError());
            break;
        }
        auto c = std::make_unique<Client>();
        c->socket = std::move(s);
        c->peer = peer;
        // Queued before the sender starts, so the header always goes out first; packets shared
        // before this point never reach this client.
        c->queue.push_back(std::make_shared<const std::vector<uint8_t>>(header));
        c->queued = header.size();
        // The Client stays at this address after c is moved into the list, because the unique_ptr
        // owns it, so the sender may keep this reference.
        Client& client = *c;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Reaping on each accept keeps ended clients from piling up in the list.
            reap();
            // Started under the lock, so even a sender that ends at once cannot set done (which
            // needs the lock) before its client is in clients_, and reap() never meets a thread
            // that is not yet listed.
            client.sender = std::thread([this, &client] { sendLoop(client); });
            clients_.push_back(std::move(c));
            ++accepted;
        }
        clientsChanged.notify_all();
        log("network stream: client " + peer + " connected");
    }
}

void StreamServer::sendLoop(Client& c)
{
    for (;;) {
        Buffer next;
        {
            std::unique_lock<std::mutex> guard(c.m);
            c.wake.wait(guard, [&] { return c.abort || c.closing || !c.queue.empty(); });
            // abort leaves at once and drops what is queued; closing only leaves once the queue is
            // empty, which is how finish() lets a client receive everything first.
            if (c.abort || c.queue.empty()) break;
            next = std::move(c.queue.front());
            c.queue.pop_front();
            // Bytes count as queued only until the sender takes them, so share()'s limit measures
            // what is still waiting and not what is being sent.
            c.queued -= next->size();
        }
        // Sent without c.m held, so share() can keep queueing while this client's socket is slow.
        if (!c.socket.sendAll(next->data(), next->size())) {
            std::lock_guard<std::mutex> guard(c.m);
            // Silent when aborted: a dropped client was already logged by share(), and stop() ends
            // clients on purpose.
            if (!c.abort) log("network stream: client " + c.peer + " disconnected");
            break;
        }
    }
    c.socket.shutdown();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock so that a waiter in waitForClients() or finish() cannot test its
        // predicate between this store and the notify, and so miss the wake-up.
        c.done = true;
    }
    clientsChanged.notify_all();
}

// Joins and forgets the clients whose sender has ended. Called with lock held.
void StreamServer::reap()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& c = **it;
        if (!c.done) {
            ++it;
            continue;
        }
        // The join returns quickly: after setting done, a sender only releases the lock and
        // notifies, neither of which needs the lock held here.
        if (c.sender.joinable()) c.sender.join();
        it = clients_.erase(it);
    }
}

namespace {

// Runs work(i) for every i below n on up to `workers` threads, this one among them.
template <class Work>
void onCores(size_t n, size_t workers, Work work)
{
    // Clamped to 1..n. Each thread takes every workers-th index, so with n = 5 and workers = 2
    // this thread runs 0, 2 and 4 and the helper runs 1 and 3; with n = 0 nothing runs.
    workers = std::max<size_t>(1, std::min(workers, n));
    std::vector<std::thread> helpers;
    for (size_t w = 1; w < workers; ++w)
        helpers.emplace_back([&, w] {
            for (size_t i = w; i < n; i += workers) work(i);
        });
    for (size_t i = 0; i < n; i += workers) work(i);
    for (std::thread& t : helpers) t.join();
}

size_t cores()
{
    // hardware_concurrency() may return 0, so at least one is reported.
    return std::max(1u, std::thread::hardware_concurrency());
}

// The packets, each under the stream's id (0), in one buffer.
template <class Payload>
void joinPackets(const std::vector<Payload>& payloads, std::vector<uint8_t>& bytes)
{
    size_t size = 0;
    // Each non-empty payload gets an 8-byte head (stream id 0, then its size), and empty ones mark
    // a packet left out and are skipped: payloads of 100, 0 and 50 bytes make 166 bytes.
    for (const Payload& p : payloads) size += p.size ? 8 + p.size : 0;
    bytes.resize(size);
    uint8_t* at = bytes.data();
    for (const Payload& p : payloads) {
        if (!p.size) continue;
        const int32_t head[2] = {0, int32_t(p.size)};
        std::memcpy(at, head, 8);
        std::memcpy(at + 8, p.data, p.size);
        at += 8 + p.size;
    }
}

struct PayloadView {
    const uint8_t* data = nullptr;
    size_t size = 0;  // 0: left out
};

}  // namespace

bool StreamServer::send(const Event2D* first, const Event2D* last, std::string& error)
{
    if (first == last) return true;
    {
        std::lock_guard<std::mutex> guard(lock);
        reap();
        // Without clients nothing is encoded, so these events never reach a client that connects
        // later.
        if (clients_.empty()) return true;  // nobody to encode for
    }
    // The packets are compressed on every core (compression is most of the
    // server's work), then joined in one buffer that the clients share.
    const size_t k = formats::kAedat4PacketEvents;
    // Rounded up: 2k + 1 events make 3 packets, the last holding one event.
    const size_t packets = (size_t(last - first) + k - 1) / k;
    std::vector<std::vector<uint8_t>> payloads(packets);
    std::vector<std::string> errors(packets);
    // Uncompressed packets stay on this thread, since only compression is worth spreading across
    // cores.
    onCores(packets, options.compression == formats::Aedat4Compression::None ? 1 : cores(), [&](size_t i) {
        const Event2D* p = first + i * k;
        const size_t n = std::min<size_t>(size_t(last - p), k);
        formats::encodeAedat4EventPacket(options.compression, p, n, payloads[i], errors[i]);
    });
    std::vector<PayloadView> views(packets);
    for (size_t i = 0; i < packets; ++i) {
        // The first failure in packet order is reported and nothing is shared, so a batch goes out
        // whole or not at all.
        if (!errors[i].empty()) {
            error = errors[i];
            return false;
        }
        views[i] = {payloads[i].data(), payloads[i].size()};
    }
    share(joined(views));
    return true;
}

uint64_t StreamServer::forward(const StoredPayload* first, const StoredPayload* last, uint64_t& refused)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        reap();
    }
    // Each packet is checked on every core, decompressed into a buffer of
    // the thread's own, as the clients' parser reads it.
    const size_t n = size_t(last - first);
    // Default limits, the same ones a client's StreamParser uses unless told otherwise.
    const StreamLimits limits;
    std::vector<PayloadView> views(n);
    std::vector<uint64_t> counts(n, 0);
    onCores(n, cores(), [&](size_t i) {
        // Kept per thread and reused across calls; the helper threads are new on each call, so
        // only the calling thread's decoder lasts.
        thread_local EventPacketDecoder decoder;
        const StoredPayload& p = first[i];
        size_t count = 0;
        std::string why;
        // A packet that is empty, too large or fails to inflate as an event packet keeps a view of
        // size 0, which joinPackets skips and the loop below counts as refused.
        if (p.size == 0 || p.size > limits.maxPacketBytes ||
            !decoder.inflate(options.compression, p.bytes, p.size, count, why))
            return;
        views[i] = {p.bytes, p.size};
        counts[i] = count;
    });
    uint64_t events = 0;
    for (size_t i = 0; i < n; ++i) {
        refused += views[i].size ? 0 : 1;
        events += counts[i];
    }
    share(joined(views));  // counted even when no client takes them, as send() counts what it is given
    return events;
}

// Buffers of joined packets that no client holds any more, kept for the next
// ones: a fresh buffer of some MB each time costs its pages' faults.
struct StreamServer::BufferPool {
    std::mutex m;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> free;
};

template <class Payload>
std::shared_ptr<const std::vector<uint8_t>> StreamServer::joined(const std::vector<Payload>& payloads)
{
    // The most recently freed buffer is reused, and joinPackets resizes it to the new total.
    std::unique_ptr<std::vector<uint8_t>> buffer;
    {
        std::lock_guard<std::mutex> guard(pool->m);
        if (!pool->free.empty()) {
            buffer = std::move(pool->free.back());
            pool->free.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique<std::vector<uint8_t>>();
    joinPackets(payloads, *buffer);
    // Back to the pool when the last client is done with it (a few are kept).
    std::shared_ptr<BufferPool> keep = pool;
    return std::shared_ptr<std::vector<uint8_t>>(buffer.release(), [keep](std::vector<uint8_t>* b) {
        std::unique_ptr<std::vector<uint8_t>> owned(b);
        std::lock_guard<std::mutex> guard(keep->m);
        // Up to 16 are kept; any buffer beyond them is freed when owned goes out of scope.
        if (keep->free.size() < 16) keep->free.push_back(std::move(owned));
    });
}

void StreamServer::share(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    // A batch whose packets were all left out queues nothing.
    if (bytes->empty()) return;
    const Buffer shared = std::move(bytes);
    std::lock_guard<std::mutex> guard(lock);
    for (auto& c : clients_) {
        std::lock_guard<std::mutex> clientGuard(c->m);
        if (c->abort || c->closing || c->done) continue;
        // A client whose queue would pass the limit is aborted rather than given this buffer; its
        // socket is shut down as well, so a sender in the middle of sendAll stops too.
        if (c->queued + shared->size() > options.maxQueueBytes) {
            c->abort = true;
            c->socket.shutdown();
            ++dropped;
            log("network stream: dropped client " + c->peer + ": it could not keep up (" +
                std::to_string(c->queued >> 10) + " KB waiting)");
        } else {
            c->queue.push_back(shared);
            c->queued += shared->size();
        }
        // Both branches wake the sender: a queued one to send, an aborted one to exit.
        c->wake.notify_one();
    }
}

size_t StreamServer::clients() const
{
    std::lock_guard<std::mutex> guard(lock);
    size_t n = 0;
    // Clients that are done but not yet reaped are not counted.
    for (const auto& c : clients_) n += c->done ? 0 : 1;
    return n;
}

bool StreamServer::waitForClients(size_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock);
    auto enough = [&] {
        size_t live = 0;
        for (const auto& c : clients_) live += c->done ? 0 : 1;
        return stopping || live >= n;
    };
    clientsChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), enough);
    // False after stop() even when enough clients are connected.
    return !stopping && enough();
}

void StreamServer::finish(int timeoutMs)
{
    stopping = true;
    listener.shutdown();
    // The acceptor is joined first, so no client can join after the others were told to close.
    if (acceptor.joinable()) acceptor.join();
    {
        std::unique_lock<std::mutex> guard(lock);
        for (auto& c : clients_) {
            std::lock_guard<std::mutex> clientGuard(c->m);
            c->closing = true;
            c->wake.notify_one();
        }
        // Waits at most timeoutMs for every sender to drain its queue and end; stop() then aborts
        // whatever is left.
        clientsChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& c : clients_)
                if (!c->done) return false;
            return true;
        });
    }
    stop();
}

void StreamServer::stop()
{
    stopping = true;
    listener.shutdown();
    if (acceptor.joinable()) acceptor.join();
    // The senders take the lock as they end: they are joined without it.
    std::list<std::unique_ptr<Client>> ending;
    {
        std::lock_guard<std::mutex> guard(lock);
        ending.swap(clients_);
    }
    for (auto& c : ending) {
        std::lock_guard<std::mutex> clientGuard(c->m);
        // The flag reaches a sender waiting for its queue, and the socket shutdown reaches one
        // that is still sending.
        c->abort = true;
        c->socket.shutdown();
        c->wake.notify_one();
    }
    for (auto& c : ending)
        if (c->sender.joinable()) c->sender.join();
    // Wakes waitForClients(), which returns false now that stopping is set.
    clientsChanged.notify_all();
    if (listener.valid()) {
        listener.close();
        if (!options.unixPath.empty()) Socket::removeSocketFile(options.unixPath);
    }
}

}  // namespace orvane::network
