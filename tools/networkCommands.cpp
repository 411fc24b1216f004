/*
 * Implements the serve and receive commands. serveCommand parses its options into ServerOptions,
 * installs the stop-signal handler, then either serves the first camera's live events or plays a
 * recording paced against the wall clock. A recording can loop, with its times shifted on each
 * pass, and its first pass forwards AEDAT 4 packets unchanged when the codecs match.
 * receiveCommand starts a StreamClient whose callbacks, on the client's thread, open the writer on
 * the header, append events and note the end. The main thread waits on a condition variable until
 * the stream ends, a write fails, a stop signal arrives or --seconds passes, then stops the client
 * and closes the file. Every wait loop here polls `interrupted`.
 */
#include "networkCommands.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/Aedat4Reader.h"
#include "formats/EventWriter.h"
#include "network/StreamClient.h"
#include "network/StreamServer.h"
#include "outputFormatOption.h"

namespace orvane_raw {

const char* const kNetworkUsage =
    "       orvane-raw serve SOURCE [--port 7777] [--bind 127.0.0.1] [--unix PATH] [--speed S] [--loop]\n"
    "              [--compression lz4|zstd|none]\n"
    "         (SOURCE: a recording, played from the first client's connection, or camera)\n"
    "       orvane-raw receive HOST:PORT|--unix PATH OUT [--seconds S] [--format raw|aedat4|dat|h5|npy|csv]\n"
    "              [--compression lz4|zstd|none]\n";

namespace {

using Clock = std::chrono::steady_clock;

// A volatile sig_atomic_t is the kind of object a signal handler may portably write. Nothing
// resets it, so once it is set every loop in this file ends.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onStopSignal(int)
{
    interrupted = 1;
}

// Ctrl+C and SIGTERM end serve and receive cleanly.
void catchStopSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool parseNumber(const char* s, double& out, double low, double high)
{
    if (!s || !*s) return false;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // Written as !(v >= low) so that NaN, which compares false, is also rejected. Trailing text,
    // as in "2x", fails too.
    if (*end != '\0' || !(v >= low) || !(v <= high)) return false;
    out = v;
    return true;
}

int badArgument(const char* a)
{
    std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a);
    std::fprintf(stderr, "usage:\n%s", kNetworkUsage);
    return 2;
}

// Sleeps until `until`, waking every 100 ms to see a stop signal; false when one came.
bool sleepUntil(Clock::time_point until)
{
    while (!interrupted) {
        const auto now = Clock::now();
        if (now >= until) return true;
        // Sleeps at most 100 ms at a time so a stop signal is seen within that delay. When `until`
        // has already passed it returns at once, so a late slice is sent without waiting.
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
    return false;
}

void logLine(const std::string& line)
{
    std::fprintf(stderr, "orvane-raw: %s\n", line.c_str());
}

std::string whereServed(const orvane::network::ServerOptions& o, uint16_t port)
{
    return o.unixPath.empty() ? o.bindAddress + ":" + std::to_string(port) : o.unixPath;
}

// Serves the first camera the manager lists, at the camera's own size. Sending happens inside the
// camera's event callback. The main thread only waits, in steps of 100 ms, for a stop signal or a
// disconnection.
int serveCamera(orvane::network::ServerOptions o)
{
    orvane::DvsCameraManager manager;
    const std::vector<orvane::CameraDescription> cameras = manager.getCameraDescs();
    if (cameras.empty()) {
        std::fprintf(stderr, "orvane-raw: no camera connected\n");
        return 1;
    }
    std::shared_ptr<orvane::DvsCamera> camera = manager.openCamera(cameras.front().serial);
    if (!camera) {
        std::fprintf(stderr, "orvane-raw: cannot open the camera %s\n", cameras.front().serial.c_str());
        return 1;
    }
    o.width = camera->getWidth();
    o.height = camera->getHeight();
    orvane::network::StreamServer server(o);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "orvane-raw: serving the camera %s (%ux%u) on %s\n", cameras.front().serial.c_str(),
                 unsigned(o.width), unsigned(o.height), whereServed(o, server.port()).c_str());
    // Atomic because the callback's thread adds to it while this thread reads it at the end.
    std::atomic<uint64_t> sent{0};
    const uint32_t id =
        camera->addEventCallback([&](const orvane::Event2D* first, const orvane::Event2D* last) {
            std::string why;
            if (server.send(first, last, why))
                sent += uint64_t(last - first);
            else
                logLine("cannot send: " + why);
        });
    camera->start();
    while (!interrupted && camera->isConnected()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The callback is removed before the camera stops and before finish, so that no further send
    // reaches the server once it is finishing.
    camera->removeEventCallback(id);
    camera->stop();
    server.finish(2000);
    std::fprintf(stderr, "orvane-raw: %" PRIu64 " events from the camera, %" PRIu64 " clients\n", sent.load(),
                 server.clientsAccepted());
    return 0;
}

// Whether packets compressed as `stored` read as the stream's `sent` (the
// levels of a codec decode alike).
bool sameCodec(orvane::formats::Aedat4Compression stored, orvane::formats::Aedat4Compression sent)
{
    auto codec = [](orvane::formats::Aedat4Compression c) {
        using C = orvane::formats::Aedat4Compression;
        // Lz4High reads as Lz4 and ZstdHigh as Zstd. A file stored as ZstdHigh is therefore
        // forwarded unchanged on a Zstd stream.
        return c == C::Lz4High ? C::Lz4 : c == C::ZstdHigh ? C::Zstd : c;
    };
    return codec(stored) == codec(sent);
}

// One pass over an AEDAT 4 recording whose packets are compressed as the
// stream's: its packets go out as they are, paced as the slices of the
// other recordings (at most sliceUs of recording time, and 4 MB, at once).
// False when a stop signal came.
bool forwardPackets(const orvane::formats::Aedat4Reader& reader, orvane::network::StreamServer& server,
                    uint64_t start, double speed, uint64_t sliceUs, Clock::time_point wallStart,
                    uint64_t& sent, uint64_t& refused)
{
    using Stored = orvane::formats::Aedat4Reader::StoredPacket;
    const std::vector<Stored> packets = reader.storedPackets();
    std::vector<orvane::network::StreamServer::StoredPayload> group;
    size_t groupBytes = 0;
    uint64_t groupFirst = 0, groupLast = 0;
    // Runs one step past the last packet so that the final group is sent when i == packets.size().
    for (size_t i = 0; i <= packets.size(); ++i) {
        const bool end = i == packets.size();
        // The group is sent before packet i joins it when that packet ends sliceUs or more after
        // the group's first time, or when the group already holds 4 MiB. For example, with sliceUs
        // 10000 and a group starting at 1000, a packet ending at 11000 sends the group first.
        if (!group.empty() &&
            (end || packets[i].lastTime >= groupFirst + sliceUs || groupBytes >= (size_t(4) << 20))) {
            // Waits until wallStart plus the group's last time after start, divided by speed. At
            // speed 2, a group ending 10000 µs after start goes out 5000 µs after wallStart. The
            // max with start keeps earlier packets from underflowing the subtraction.
            const uint64_t position = std::max(groupLast, start);
            if (!sleepUntil(wallStart +
                            std::chrono::microseconds(uint64_t(double(position - start) / speed))))
                return false;
            sent += server.forward(group.data(), group.data() + group.size(), refused);
            group.clear();
            groupBytes = 0;
        }
        if (end) break;
        if (group.empty()) groupFirst = packets[i].firstTime;
        // After clear() groupLast still holds the previous group's value, so a new group starts
        // its maximum from 0.
        groupLast = std::max(group.empty() ? 0 : groupLast, packets[i].lastTime);
        group.push_back({packets[i].payload, packets[i].size});
        groupBytes += packets[i].size;
    }
    return !interrupted;
}

int serveRecording(const std::string& path, orvane::network::ServerOptions o, double speed, bool loop,
                   const ReaderOpener& open)
{
    // `open` prints its own error, so a null reader only needs the exit code 1.
    std::unique_ptr<orvane::DvsFileReader> reader = open(path);
    if (!reader) return 1;
    // A recording that stores no size is served as 1280x720.
    o.width = reader->getWidth() ? reader->getWidth() : 1280;
    o.height = reader->getHeight() ? reader->getHeight() : 720;
    uint64_t start = 0, end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    // An AEDAT 4 recording compressed as the stream is passed on packet by
    // packet, unchanged (its first pass: later loops shift the times).
    const auto* stored = dynamic_cast<const orvane::formats::Aedat4Reader*>(reader.get());
    // Forwarding needs both an Aedat4Reader and a stored codec that matches the stream's.
    // Otherwise every pass decodes slices and sends events.
    const bool forwarding = stored && sameCodec(stored->packetCompression(), o.compression);
    orvane::network::StreamServer server(o);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "orvane-raw: serving %s (%ux%u, %s%s) on %s; it starts when the first client connects\n",
                 path.c_str(), unsigned(o.width), unsigned(o.height),
                 orvane::formats::aedat4CompressionName(o.compression),
                 forwarding ? ", the file's packets" : "", whereServed(o, server.port()).c_str());
    // Polls every 100 ms until a client connects, so a stop signal still ends the wait. wallStart
    // is taken after this, so playback begins at the recording's start for that first client.
    while (!interrupted && !server.waitForClients(1, 100)) {
    }
    // Slices of 10 ms of the recording at 1x, longer when faster (at most 1 s).
    const uint64_t sliceUs = uint64_t(std::min(1e6, std::max(1e4, 1e4 * speed)));
    uint64_t sent = 0, offset = 0;  // offset: added to the times of each loop, so that time goes on
    uint64_t refused = 0;           // packets of the file left out
    Clock::time_point wallStart = Clock::now();
    std::vector<orvane::Event2D> shifted;
    while (!interrupted) {
        bool passEnded = true;
        // The forwarding pass runs only while offset is 0, that is on the first pass. passEnded
        // stays true, so control then goes to the loop step. Later passes read slices, because
        // their times must be shifted.
        if (forwarding && offset == 0) {
            forwardPackets(*stored, server, start, speed, sliceUs, wallStart, sent, refused);
        } else if (auto slice = reader->readNextSlice(sliceUs)) {
            passEnded = false;
            // Pacing uses the reader's position after the slice, relative to the recording start,
            // divided by speed.
            const uint64_t position = std::max(reader->getCurrentTimestamp(), start);
            if (!sleepUntil(wallStart +
                            std::chrono::microseconds(uint64_t(double(position - start) / speed))))
                break;
            // An empty slice sends nothing, but the pass continues.
            if (slice->empty()) continue;
            const orvane::Event2D* first = slice->data();
            // Later passes copy the slice into `shifted` and add offset there, so the slice itself
            // is left as read.
            if (offset) {
                shifted.assign(slice->begin(), slice->end());
                for (orvane::Event2D& e : shifted) e.timestamp += offset;
                first = shifted.data();
            }
            if (!server.send(first, first + slice->size(), error)) {
                std::fprintf(stderr, "orvane-raw: cannot send %s: %s\n", path.c_str(), error.c_str());
                server.stop();
                return 1;
            }
            sent += slice->size();
        }
        if (!passEnded) continue;
        // A pass ends the serving unless --loop was given, the recording has events and seeking
        // back to start succeeds.
        if (interrupted || !loop || reader->getEventCount() == 0 || !reader->seekTime(start)) break;
        // With start 100 and end 5099 the offset grows by 5000, so the second pass's first event,
        // at 5100, follows the last one at 5099. wallStart restarts the pacing for the new pass.
        offset += end - start + 1;
        wallStart = Clock::now();
    }
    if (refused)
        std::fprintf(stderr, "orvane-raw: %" PRIu64 " packets of %s could not be read and were left out\n",
                     refused, path.c_str());
    // A stop signal stops the server at once. A normal end calls finish with 30000 instead of
    // stopping.
    if (interrupted)
        server.stop();
    else
        server.finish(30000);
    std::fprintf(stderr, "orvane-raw: %" PRIu64 " events served to %" PRIu64 " clients%s\n", sent,
                 server.clientsAccepted(), interrupted ? " (stopped)" : "");
    return 0;
}

}  // namespace

int serveCommand(const std::string& source, int argc, char** argv, const ReaderOpener& open)
{
    orvane::network::ServerOptions o;
    o.log = logLine;
    double speed = 1;
    bool loop = false;
    // Every option except --loop takes the following argument as its value, and the ++i at the end
    // of the loop steps past it. An unknown option, or a missing or bad value, ends with
    // badArgument.
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0;
        bool ok = v != nullptr;
        if (a == "--loop") {
            loop = true;
            continue;
        }
        if (a == "--port") {
            // The round-trip check rejects fractions: "80.5" parses, but uint16_t(80.5) is 80 and
            // differs from it.
            ok = ok && parseNumber(v, number, 0, 65535) && number == double(uint16_t(number));
            o.port = uint16_t(number);
        } else if (a == "--bind") {
            o.bindAddress = v ? v : "";
        } else if (a == "--unix") {
            o.unixPath = v ? v : "";
            ok = ok && !o.unixPath.empty();
        } else if (a == "--speed") {
            ok = ok && parseNumber(v, speed, 1e-6, 1e9) && speed > 0;
        } else if (a == "--compression") {
            ok = ok && compressionNamed(v, o.compression);
        } else {
            ok = false;
        }
        if (!ok) return badArgument(argv[i]);
        ++i;
    }
    // The handlers are installed only after parsing, so a bad argument exits without them.
    catchStopSignals();
    // The literal source "camera" selects the live camera. Any other source is opened as a
    // recording with `open`.
    return source == "camera" ? serveCamera(o) : serveRecording(source, o, speed, loop, open);
}

int receiveCommand(const std::string& first, int argc, char** argv)
{
    orvane::network::Endpoint where;
    int at = 0;
    std::string error;
    if (first == "--unix") {
        // With --unix the socket path is taken from the first remaining argument, and the output
        // file follows it.
        if (argc < 1) return badArgument(first.c_str());
        where.unixPath = argv[at++];
    } else if (!orvane::network::parseHostPort(first, where, error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 2;
    }
    // A missing output, or one that starts with '-', is reported as missing. This keeps "receive
    // host:7777 --seconds 5" from writing a file named "--seconds".
    if (at >= argc || argv[at][0] == '-') {
        std::fprintf(stderr, "orvane-raw: receive needs an output file\n");
        return 2;
    }
    const std::string output = argv[at++];
    double seconds = 0;
    bool hasFormat = false, hasCompression = false;
    orvane::formats::OutputFormat format = orvane::formats::OutputFormat::RawEvt3;
    orvane::formats::WriterOptions options;
    for (int i = at; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--seconds") {
            ok = ok && parseNumber(v, seconds, 1e-6, 1e9);
        } else if (a == "--format") {
            ok = ok && outputFormatNamed(v, format);
            hasFormat = true;
        } else if (a == "--compression") {
            ok = ok && compressionNamed(v, options.compression);
            hasCompression = true;
        } else {
            ok = false;
        }
        if (!ok) return badArgument(argv[i]);
        ++i;
    }
    // When no output format can be settled from these flags and the output name, the command exits
    // with 2 before anything connects.
    if (!settleOutputFormat(output, hasFormat, hasCompression, format)) return 2;
    catchStopSignals();

    // Written on the client's reader thread; read here once it has stopped.
    std::mutex m;
    std::condition_variable changed;
    std::unique_ptr<orvane::formats::EventWriter> writer;
    std::string writeError, endedWhy;
    bool ended = false, endedWithError = false;
    uint64_t received = 0, firstTime = 0, lastTime = 0;
    std::unique_ptr<orvane::network::StreamClient> client;
    orvane::network::ClientCallbacks callbacks;
    callbacks.header = [&](const orvane::network::StreamHeader& h) {
        std::lock_guard<std::mutex> g(m);
        // Only the first header opens the writer, and later headers are ignored. A header size of
        // zero falls back to 1280x720. When open fails, writeError is set and writer is reset,
        // which wakes the wait so it ends.
        if (writer) return;
        options.width = h.width ? h.width : 1280;
        options.height = h.height ? h.height : 720;
        writer = orvane::formats::createEventWriter(format);
        if (!writer->open(output, options)) {
            writeError = writer->error();
            writer.reset();
            changed.notify_all();
        }
    };
    callbacks.events = [&](const orvane::Event2D* a, const orvane::Event2D* b) {
        std::lock_guard<std::mutex> g(m);
        // Events that arrive before any header, or after a write error, are dropped.
        if (!writer || !writeError.empty()) return;
        if (!writer->write(a, b)) {
            writeError = writer->error();
            changed.notify_all();
            return;
        }
        // firstTime is the first event of the first written batch. lastTime keeps the largest
        // timestamp that ends a batch.
        if (!received) firstTime = a->timestamp;
        received += uint64_t(b - a);
        lastTime = std::max(lastTime, (b - 1)->timestamp);
    };
    callbacks.ended = [&](const std::string& why, bool isError) {
        std::lock_guard<std::mutex> g(m);
        ended = true;
        endedWhy = why;
        endedWithError = isError;
        changed.notify_all();
    };
    client = std::make_unique<orvane::network::StreamClient>(where, callbacks);
    const auto startedAt = Clock::now();
    client->start();
    {
        std::unique_lock<std::mutex> g(m);
        // The wait wakes on a notify or every 100 ms, because the stop signal and the --seconds
        // deadline have no notify of their own.
        while (!ended && writeError.empty() && !interrupted &&
               !(seconds > 0 && Clock::now() - startedAt >= std::chrono::duration<double>(seconds)))
            changed.wait_for(g, std::chrono::milliseconds(100));
    }
    client->stop();  // no callback after this

    int result = 0;
    // A stream that ended with an error still has its events written, but the exit code becomes 1.
    if (ended && endedWithError) {
        std::fprintf(stderr, "orvane-raw: the stream from %s ended: %s\n", where.text().c_str(),
                     endedWhy.c_str());
        result = 1;
    }
    if (!writeError.empty()) {
        std::fprintf(stderr, "orvane-raw: writing %s failed: %s\n", output.c_str(), writeError.c_str());
        return 1;
    }
    // At this point a null writer means no header ever came, since a failed open already returned
    // above through writeError.
    if (!writer) {
        std::fprintf(stderr, "orvane-raw: nothing received from %s; %s not written\n", where.text().c_str(),
                     output.c_str());
        return 1;
    }
    // What came is kept, whatever ended the stream.
    if (!writer->close()) {
        std::fprintf(stderr, "orvane-raw: writing %s failed: %s\n", output.c_str(), writer->error().c_str());
        return 1;
    }
    // Stream time runs from the first to the last timestamp: for example, 1000000 and 3500000
    // print 2.500000 s. It prints 0 when nothing was received.
    std::fprintf(stderr,
                 "orvane-raw: %" PRIu64
                 " events received from %s, %.6f s of stream time, written to %s (%s)\n",
                 received, where.text().c_str(), received ? double(lastTime - firstTime) / 1e6 : 0.0,
                 output.c_str(), orvane::formats::outputFormatName(format));
    return result;
}

}  // namespace orvane_raw
