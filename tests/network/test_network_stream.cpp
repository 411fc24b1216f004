// The AEDAT 4 network stream: the parser fed in pieces of any size and by
// hostile peers, the server streaming to several clients (one of which stops
// reading), and the ends of a stream as the client reports them.
#include <atomic>
#include <random>
#include <thread>

#include "network/Socket.h"
#include "network/StreamParser.h"
#include "network/StreamServer.h"
#include "networkTestSupport.h"

using namespace network_test;
using orvane::network::Endpoint;
using orvane::network::ServerOptions;
using orvane::network::Socket;
using orvane::network::StreamHeader;
using orvane::network::StreamParser;
using orvane::network::StreamServer;

namespace {

// Collects what one parse() run saw: ok turns false at the first refused feed, error keeps the
// parser's text from that moment, and events keeps every delivered event in order.
struct Parsed {
    bool ok = true;
    std::string error;
    bool headerSeen = false;
    StreamHeader header;
    std::vector<Event2D> events;
};

// Feeds the bytes to a parser in pieces of `piece` bytes.
Parsed parse(const std::string& bytes, size_t piece)
{
    Parsed r;
    // Both callbacks write into r by reference; the header one sets two fields through the comma
    // operator.
    StreamParser parser([&](const StreamHeader& h) { r.header = h, r.headerSeen = true; },
                        [&](const Event2D* a, const Event2D* b) { r.events.insert(r.events.end(), a, b); });
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // The loop stops at the first refused piece because r.ok goes false; 10 bytes in pieces of 4,
    // for example, are fed as 4, 4 and 2.
    for (size_t at = 0; at < bytes.size() && r.ok; at += piece) {
        r.ok = parser.feed(data + at, std::min(piece, bytes.size() - at));
        if (!r.ok) {
            // The error text is read before the extra feed below, so it is the message of the
            // first failure.
            r.error = parser.error();
            // Nothing more is taken after an error.
            EXPECT_FALSE(parser.feed(data, 1));
        }
    }
    return r;
}

// Copies the four bytes of v in the machine's own byte order; the tests use it to write size and
// id fields by hand.
std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

// The same seed always gives the same bytes, so a failing case repeats; each byte is the low 8
// bits of one mt19937 output.
std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

}  // namespace

TEST(StreamParser, DecodesTheStreamFedInPiecesOfAnySize)
{
    // The 346 and 260 given here are also the width and height written into the stream header
    // below.
    const std::vector<Event2D> events = formats_test::makeEvents(25000, 1700000000000000ull, 346, 260);
    for (Aedat4Compression c : {Aedat4Compression::None, Aedat4Compression::Lz4, Aedat4Compression::Zstd}) {
        // Not const: a foreign packet is inserted into it.
        std::string bytes = streamBytes(events, c, 346, 260);
        // A packet of a stream the header does not list (frames, say) is passed over.
        const size_t firstPacket = orvane::formats::aedat4HeaderBuffer(c, 346, 260).size();
        // Id 1 and 5000 random bytes: the parser can only pass it over by trusting its size field.
        bytes.insert(firstPacket, packetBytes(1, randomBytes(5000, 3)));
        // A piece of 1 splits every 8-byte packet head byte by byte, 7 keeps pieces out of step
        // with those heads, 4096 is a usual read size, and the last feeds everything at once.
        for (size_t piece : {size_t(1), size_t(7), size_t(4096), bytes.size()}) {
            SCOPED_TRACE(std::string(orvane::formats::aedat4CompressionName(c)) + ", pieces of " +
                         std::to_string(piece));
            const Parsed r = parse(bytes, piece);
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_TRUE(r.headerSeen);
            EXPECT_EQ(r.header.compression, c);
            // streamBytes always sends its event packets with id 0.
            EXPECT_EQ(r.header.stream, 0);
            EXPECT_EQ(r.header.width, 346);
            EXPECT_EQ(r.header.height, 260);
            EXPECT_EQ(r.events, events);
        }
    }
    // The file's version line in front is passed over.
    const Parsed r = parse("#!AER-DAT4.0\r\n" + streamBytes(events, Aedat4Compression::Lz4, 346, 260), 100);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.events, events);
}

TEST(StreamParser, RefusesHostileBytesWithAClearMessage)
{
    const std::vector<Event2D> events = formats_test::makeEvents(2000);
    const std::vector<uint8_t> h = orvane::formats::aedat4HeaderBuffer(Aedat4Compression::Lz4, 640, 480);
    const std::string header(h.begin(), h.end());
    // 100 MB of zeros: a small LZ4 frame that would inflate beyond the limit.
    std::vector<uint8_t> bomb;
    {
        // 100 << 20 is 104857600 zero bytes; they live only inside this block, so the memory is
        // given back once the bomb is built.
        const std::vector<uint8_t> zeros(size_t(100) << 20, 0);
        ASSERT_TRUE(
            orvane::formats::aedat4Compress(Aedat4Compression::Lz4, zeros.data(), zeros.size(), bomb));
    }
    // message is a piece of text the parser's error must contain.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Header sizes: 0x80000000 is 2147483648, (1u << 20) + 1 is 1048577 and refused, while 1u <<
    // 20 passes the size check and fails as content. Packet cases put the header and le32(0), the
    // id, before the size; 0xFFFFFFF0 read as a signed 32-bit size is -16.
    const Case cases[] = {
        {"random bytes", randomBytes(1 << 16, 1), "header"},
        {"a 2 GB header", le32(0x80000000u) + randomBytes(1000, 2), "beyond the limit"},
        {"a header just beyond the limit", le32((1u << 20) + 1) + randomBytes(1000, 2), "beyond the limit"},
        {"a header that is not one", le32(1u << 20) + randomBytes((1 << 20) + 100, 4),
         "not a valid IOHeader"},
        {"a bad version line", "#!AER-DAT3.1\r\n", "not an AEDAT 4 stream"},
        {"a 2 GB packet", header + le32(0) + le32(0x7FFFFFFFu), "beyond the limit"},
        {"a negative packet size", header + le32(0) + le32(0xFFFFFFF0u), "negative"},
        {"an empty event packet", header + packetBytes(0, ""), "empty"},
        {"a packet that is not LZ4", header + packetBytes(0, randomBytes(3000, 5)), "bad event packet: LZ4"},
        {"a packet inflating beyond the limit",
         header + packetBytes(0, std::string(bomb.begin(), bomb.end())), "more than"},
        {"a packet that is not an event packet",
         header + packetBytes(0,
                              [] {
                                  // 400 random bytes compressed with LZ4 decompress without
                                  // trouble, yet what comes out is not an event packet.
                                  std::vector<uint8_t> out;
                                  const std::string junk = randomBytes(400, 6);
                                  orvane::formats::aedat4Compress(
                                      Aedat4Compression::Lz4, reinterpret_cast<const uint8_t*>(junk.data()),
                                      junk.size(), out);
                                  return std::string(out.begin(), out.end());
                              }()),
         "bad event packet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 splits the 4- and 8-byte fields; 1 MiB takes most inputs in one feed, but the
        // 1048680-byte "header that is not one" in two.
        for (size_t piece : {size_t(13), size_t(1) << 20}) {
            const Parsed r = parse(c.bytes, piece);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
            // None of these cases has a good event packet before its fault, so nothing may be
            // delivered.
            EXPECT_TRUE(r.events.empty());
        }
    }
    // Good packets before a bad one are delivered.
    const Parsed r =
        parse(streamBytes(events, Aedat4Compression::Lz4, 640, 480) + le32(0) + le32(0x7FFFFFFFu), 4096);
    // The 2000 events of the good packets were handed on before the 0x7FFFFFFF size was refused.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.events, events);
}

namespace {

// Port 0 lets the system choose a free port, read back later through server.port(); the log is
// silenced.
ServerOptions serverOptions(Aedat4Compression c, uint16_t width = 640, uint16_t height = 480)
{
    ServerOptions o;
    o.port = 0;
    o.compression = c;
    o.width = width;
    o.height = height;
    o.log = [](const std::string&) {};
    return o;
}

Endpoint loopback(uint16_t port)
{
    // The third member is left empty here; the Unix socket cases put the socket path there
    // instead.
    return Endpoint{"127.0.0.1", port, {}};
}

// Sends [i, i + chunk) ranges, the last one shorter: 300000 events in chunks of 7777 make 38 full
// sends and one of 4474. A failed ASSERT returns from sendAll only, not from the calling test.
void sendAll(StreamServer& server, const std::vector<Event2D>& events, size_t chunk)
{
    std::string error;
    for (size_t i = 0; i < events.size(); i += chunk)
        ASSERT_TRUE(server.send(events.data() + i, events.data() + std::min(events.size(), i + chunk), error))
            << error;
}

}  // namespace

TEST(StreamServer, EveryClientReceivesEveryEventExactly)
{
    const std::vector<Event2D> events = formats_test::makeEvents(300000, 1000, 640, 480, 21);
    struct Case {
        Aedat4Compression compression;
        bool unixSocket;
        int clients;
    };
    // Each case combines a compression, a transport and a number of clients.
    const Case cases[] = {{Aedat4Compression::Lz4, false, 3},
                          {Aedat4Compression::Zstd, true, 2},
                          {Aedat4Compression::None, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(orvane::formats::aedat4CompressionName(c.compression)) +
                     (c.unixSocket ? " over a Unix socket" : " over TCP"));
        // A fresh scratch directory per case gives each Unix socket its own path.
        formats_test::ScratchDir dir;
        ServerOptions o = serverOptions(c.compression);
        if (c.unixSocket) o.unixPath = dir.path("stream.sock");
        StreamServer server(o);
        std::string error;
        ASSERT_TRUE(server.start(error)) << error;
        const Endpoint where = c.unixSocket ? Endpoint{{}, 0, o.unixPath} : loopback(server.port());
        std::vector<std::unique_ptr<Receiver>> receivers;
        for (int i = 0; i < c.clients; ++i) receivers.push_back(std::make_unique<Receiver>(where));
        // Sending starts only once every client is connected, so each can be expected to get the
        // stream from its first event.
        ASSERT_TRUE(server.waitForClients(size_t(c.clients), 120000));
        sendAll(server, events, 7777);
        // After finish the receivers should see the stream end without error.
        server.finish(120000);
        for (auto& r : receivers) {
            ASSERT_TRUE(r->waitEnded());
            EXPECT_FALSE(r->endedWithError) << r->endedWhy;
            EXPECT_TRUE(r->headerSeen);
            EXPECT_EQ(r->header.compression, c.compression);
            EXPECT_EQ(r->header.width, 640);
            EXPECT_EQ(r->header.height, 480);
            EXPECT_EQ(r->events.size(), events.size());
            // The size is checked first and == is used here, so a failure reports counts rather
            // than printing 300000 events.
            EXPECT_TRUE(r->events == events);
        }
        EXPECT_EQ(server.clientsAccepted(), uint64_t(c.clients));
        EXPECT_EQ(server.clientsDropped(), 0u);
    }
}

TEST(StreamServer, AClientThatStopsReadingIsDroppedWhileTheOthersGetEverything)
{
    ServerOptions o = serverOptions(Aedat4Compression::None);
    // A 2 MiB bound on a client's queue: the stalled client passes it after some batches, the
    // readers never do.
    o.maxQueueBytes = size_t(2) << 20;
    std::atomic<int> dropLines{0};
    // Counts only the log lines that report a client dropped for falling behind; exactly one is
    // expected.
    o.log = [&](const std::string& line) {
        if (line.find("dropped client") != std::string::npos &&
            line.find("could not keep up") != std::string::npos)
            ++dropLines;
    };
    StreamServer server(o);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // Connects and never reads.
    Socket stalled = Socket::connectTcp("127.0.0.1", server.port(), 60000, nullptr, error);
    ASSERT_TRUE(stalled.valid()) << error;
    Receiver a(loopback(server.port())), b(loopback(server.port()));
    ASSERT_TRUE(server.waitForClients(3, 120000));

    // Batches well under the queue's bound; the readers get each one before
    // the next is sent, so only the stalled client's queue grows.
    std::vector<Event2D> sent;
    uint64_t t = 1000;
    // The loop ends at the first drop, or after at most 2000 batches of 20000 events, 40 million
    // in all.
    for (int batch = 0; batch < 2000 && server.clientsDropped() == 0; ++batch) {
        std::vector<Event2D> events = formats_test::makeEvents(20000, t, 640, 480, unsigned(batch));
        // The next batch starts one past the last timestamp, so the combined sent sequence keeps
        // rising.
        t = events.back().timestamp + 1;
        ASSERT_TRUE(server.send(events.data(), events.data() + events.size(), error)) << error;
        sent.insert(sent.end(), events.begin(), events.end());
        ASSERT_TRUE(a.waitEvents(sent.size()));
        ASSERT_TRUE(b.waitEvents(sent.size()));
    }
    // Exactly one drop: the stalled socket, not a reader.
    ASSERT_EQ(server.clientsDropped(), 1u);
    EXPECT_EQ(dropLines.load(), 1);
    // The others go on.
    const std::vector<Event2D> more = formats_test::makeEvents(50000, t, 640, 480, 99);
    sendAll(server, more, 10000);
    sent.insert(sent.end(), more.begin(), more.end());
    server.finish(120000);
    for (Receiver* r : {&a, &b}) {
        ASSERT_TRUE(r->waitEnded());
        EXPECT_FALSE(r->endedWithError) << r->endedWhy;
        // Comparing with everything sent, before and after the drop, shows the readers lost
        // nothing when the other client went.
        EXPECT_TRUE(r->events == sent);
    }
}

TEST(StreamServer, ForwardsStoredPacketsAsTheyAreAndLeavesOutThoseAClientWouldRefuse)
{
    const std::vector<Event2D> events = formats_test::makeEvents(60000, 1000, 640, 480, 23);
    const Aedat4Compression compressions[] = {Aedat4Compression::Lz4, Aedat4Compression::Zstd,
                                              Aedat4Compression::None};
    for (const Aedat4Compression c : compressions) {
        SCOPED_TRACE(orvane::formats::aedat4CompressionName(c));
        // Payloads as a file of this compression holds them: six good
        // packets, with a truncated one, an empty one and one that is no
        // event packet among them.
        std::vector<std::vector<uint8_t>> payloads;
        std::string error;
        // 60000 events in steps of 10000 give six payloads, each exactly 10000 events.
        for (size_t i = 0; i < events.size(); i += 10000) {
            payloads.emplace_back();
            ASSERT_TRUE(
                orvane::formats::encodeAedat4EventPacket(c, events.data() + i, 10000, payloads.back(), error))
                << error;
        }
        // Packet 1 without its last 9 bytes.
        std::vector<uint8_t> truncated = payloads[1];
        truncated.resize(truncated.size() - 9);
        std::vector<uint8_t> notEvents;
        const std::vector<uint8_t> header = orvane::formats::aedat4HeaderBuffer(c, 640, 480);
        // A compressed header decompresses cleanly but is not an event packet.
        ASSERT_TRUE(orvane::formats::aedat4Compress(c, header.data(), header.size(), notEvents));
        const std::vector<uint8_t> empty;
        // The stored order is p0, p1, truncated, p2, empty, p3, p4, notEvents, p5: nine payloads,
        // three of them bad.
        std::vector<const std::vector<uint8_t>*> stored;
        for (size_t i = 0; i < payloads.size(); ++i) {
            stored.push_back(&payloads[i]);
            if (i == 1) stored.push_back(&truncated);
            if (i == 2) stored.push_back(&empty);
            if (i == 4) stored.push_back(&notEvents);
        }
        // The views point into the vectors above, which stay alive until forwarding is done.
        std::vector<StreamServer::StoredPayload> views;
        for (const auto* p : stored) views.push_back({p->data(), p->size()});

        StreamServer server(serverOptions(c));
        ASSERT_TRUE(server.start(error)) << error;
        Receiver a(loopback(server.port())), b(loopback(server.port()));
        ASSERT_TRUE(server.waitForClients(2, 120000));
        uint64_t refused = 0;
        // In two calls, the second of one packet.
        uint64_t forwarded = server.forward(views.data(), views.data() + views.size() - 1, refused);
        forwarded += server.forward(views.data() + views.size() - 1, views.data() + views.size(), refused);
        server.finish(120000);
        EXPECT_EQ(refused, 3u);
        // forwarded counts events, 6 × 10000 = 60000, not packets.
        EXPECT_EQ(forwarded, events.size());
        for (Receiver* r : {&a, &b}) {
            ASSERT_TRUE(r->waitEnded());
            EXPECT_FALSE(r->endedWithError) << r->endedWhy;
            EXPECT_EQ(r->header.compression, c);
            EXPECT_EQ(r->events.size(), events.size());
            EXPECT_TRUE(r->events == events);
        }
    }
}

namespace {

// A server of our own making that sends each client `bytes`, then (endless)
// more of `tail` until the client goes, then closes.
class HostileServer {
public:
    // The listener is opened in the constructor, so port() is ready before a client is made; the
    // thread serves one connection only.
    HostileServer(std::string bytes_, std::string tail_) : bytes(std::move(bytes_)), tail(std::move(tail_))
    {
        std::string error;
        listener = Socket::listenTcp("127.0.0.1", 0, error);
        EXPECT_TRUE(listener.valid()) << error;
        thread = std::thread([this] {
            std::string peer;
            Socket s = listener.accept(peer);
            // If accept or the first send fails, the thread ends without sending more.
            if (!s.valid() || !s.sendAll(bytes.data(), bytes.size())) return;
            // sendAll keeps succeeding while the client reads; the loop ends once a send fails
            // after the client goes.
            if (!tail.empty())
                while (s.sendAll(tail.data(), tail.size())) {
                }
        });
    }
    ~HostileServer()
    {
        // The listener is shut down before the join; the thread may still be waiting in accept if
        // no client came.
        listener.shutdown();
        thread.join();
    }
    uint16_t port() const { return listener.localPort(); }

private:
    std::string bytes, tail;
    Socket listener;
    std::thread thread;
};

}  // namespace

TEST(StreamClient, ReportsHowTheStreamEnded)
{
    const std::vector<Event2D> events = formats_test::makeEvents(5000);
    // 5000 events in packets of at most 1000 make five event packets after the header.
    const std::string good = streamBytes(events, Aedat4Compression::Lz4, 640, 480);
    // The five event packets of good without its header, to append after a bad packet.
    const std::string morePackets =
        good.substr(orvane::formats::aedat4HeaderBuffer(Aedat4Compression::Lz4, 640, 480).size());
    // error and message are what the ended callback must report; events is how many events must
    // have been delivered by then.
    struct Case {
        const char* name;
        std::string bytes;
        std::string tail;  // sent again and again until the client goes
        bool error;
        const char* message;
        size_t events;
    };
    // Cutting 100 bytes off good breaks its last packet, so four packets, 5000 - 1000 = 4000
    // events, arrive. 0x80000000 as a signed size is negative, hence "negative". After the 64 'x'
    // bytes none of the five further packets may be delivered, so the count stays 5000.
    const Case cases[] = {
        {"random bytes", randomBytes(1 << 16, 7), randomBytes(1 << 16, 8), true, "refused the stream", 0},
        {"a 2 GB header", le32(0x80000000u), randomBytes(1 << 16, 9), true, "beyond the limit", 0},
        {"a header that never ends", le32(1u << 20), randomBytes(1 << 16, 10), true, "not a valid IOHeader",
         0},
        {"a 2 GB packet", good + le32(0) + le32(0x80000000u), {}, true, "negative", events.size()},
        {"closed in the middle of a packet",
         good.substr(0, good.size() - 100),
         {},
         true,
         "middle of a packet",
         events.size() - 1000},
        {"closed before a header", "", {}, true, "before sending a stream header", 0},
        // The packets before it are handed on, none after it.
        {"a packet that does not decompress",
         good + packetBytes(0, std::string(64, 'x')) + morePackets,
         {},
         true,
         "bad event packet",
         events.size()},
        {"closed between packets", good, {}, false, "closed the connection", events.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case; its destructor ends the serving thread before the next case.
        HostileServer server(c.bytes, c.tail);
        Receiver r(loopback(server.port()));
        ASSERT_TRUE(r.waitEnded());
        EXPECT_EQ(r.endedWithError, c.error);
        EXPECT_NE(r.endedWhy.find(c.message), std::string::npos) << r.endedWhy;
        EXPECT_EQ(r.events.size(), c.events);
    }
}

TEST(StreamClient, ReportsAServerStoppedMidStreamAndAServerThatIsNotThere)
{
    {
        StreamServer server(serverOptions(Aedat4Compression::Lz4));
        std::string error;
        ASSERT_TRUE(server.start(error)) << error;
        Receiver r(loopback(server.port()));
        ASSERT_TRUE(server.waitForClients(1, 120000));
        const std::vector<Event2D> events = formats_test::makeEvents(40000);
        sendAll(server, events, 10000);
        // All events arrive before the stop, so the stop interrupts a stream that is otherwise
        // idle.
        ASSERT_TRUE(r.waitEvents(events.size()));
        server.stop();
        ASSERT_TRUE(r.waitEnded());
        EXPECT_NE(r.endedWhy.find("closed the connection"), std::string::npos) << r.endedWhy;
        EXPECT_TRUE(r.events == events);
    }
    // Nothing listens on the port of a server gone.
    uint16_t port = 0;
    {
        std::string error;
        // A listener on port 0 reveals a free port; it closes at the end of this block, leaving
        // the port with nothing behind it.
        Socket s = Socket::listenTcp("127.0.0.1", 0, error);
        ASSERT_TRUE(s.valid()) << error;
        port = s.localPort();
    }
    Receiver r(loopback(port));
    ASSERT_TRUE(r.waitEnded());
    EXPECT_TRUE(r.endedWithError);
    EXPECT_NE(r.endedWhy.find("cannot connect"), std::string::npos) << r.endedWhy;
}

TEST(StreamClient, StopsFromAnyThreadWithNoCallbackAfterwards)
{
    StreamServer server(serverOptions(Aedat4Compression::Lz4));
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    // From another thread, while the reader waits for data.
    {
        Receiver r(loopback(server.port()));
        ASSERT_TRUE(r.waitConnected());
        // Waiting for the header means the reader is inside the stream, waiting for packets, when
        // stopped.
        ASSERT_TRUE(r.waitUntil([&] { return r.headerSeen; }));
        r.client->stop();
        std::lock_guard<std::mutex> g(r.m);
        // Read under the lock the callbacks write under: stop from another thread must not lead to
        // an ended call.
        EXPECT_FALSE(r.ended);
    }
    // From its own events callback.
    std::atomic<int> runs{0}, endings{0};
    std::unique_ptr<orvane::network::StreamClient> client;
    orvane::network::ClientCallbacks cb;
    // Stops the client from inside its own events callback, through the pointer captured by
    // reference.
    cb.events = [&](const Event2D*, const Event2D*) {
        ++runs;
        client->stop();
    };
    cb.ended = [&](const std::string&, bool) { ++endings; };
    client = std::make_unique<orvane::network::StreamClient>(loopback(server.port()), cb);
    client->start();
    // The first client's connection may not be noticed gone yet: wait for the second one.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Polls every millisecond until the server has accepted this client too.
    while (server.clientsAccepted() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(server.clientsAccepted(), 2u);
    const std::vector<Event2D> events = formats_test::makeEvents(100000);
    // 100000 events in sends of 1000: many packets, of which only the first may reach the
    // callback.
    sendAll(server, events, 1000);
    server.finish(120000);
    // The events reach the callback once the client has read and decoded a
    // packet, which may be after the server is done sending.
    const auto delivered = std::chrono::steady_clock::now() + kPatience;
    while (runs.load() == 0 && std::chrono::steady_clock::now() < delivered) std::this_thread::sleep_for(1ms);
    client->stop();  // joins the reader (before the pointer its callback read changes)
    client.reset();
    // Exactly one events call and no ended call: nothing reaches the callbacks after the stop made
    // from inside one.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(endings.load(), 0);
}
