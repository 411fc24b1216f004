// The network benchmarks' server: the loopback address, a port the system
// chooses, queues large enough that nothing is dropped (they measure
// throughput), no log; and the street mix as an AEDAT 4 file whose packets
// the server passes on as serve does.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchSlices.h"
#include "formats/Aedat4Reader.h"
#include "formats/EventWriter.h"
#include "network/StreamServer.h"

namespace bench {

// A started server, or null (the benchmark skipped with the reason).
inline std::unique_ptr<orvane::network::StreamServer> startServer(benchmark::State& state,
                                                                  orvane::formats::Aedat4Compression c)
{
    orvane::network::ServerOptions o;
    o.port = 0;
    o.compression = c;
    o.maxQueueBytes = size_t(1) << 30;
    o.log = [](const std::string&) {};
    auto server = std::make_unique<orvane::network::StreamServer>(o);
    std::string error;
    if (!server->start(error)) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return server;
}

// The slices' events as an AEDAT 4 file of this compression (written once,
// kept beside the input's file); empty when it cannot be written.
inline std::string aedat4Copy(const Slices& s, orvane::formats::Aedat4Compression compression)
{
    const std::string path = s.path + "-" + orvane::formats::aedat4CompressionName(compression) + ".aedat4";
    if (std::filesystem::exists(path)) return path;
    auto writer = orvane::formats::createEventWriter(orvane::formats::OutputFormat::Aedat4);
    orvane::formats::WriterOptions options;
    options.compression = compression;
    if (!writer->open(path, options) || !writer->write(s.events) || !writer->close()) return {};
    return path;
}

// Forwards the packets of the AEDAT 4 file (compressed as the server's
// stream) to the server's clients, sliceUs of recording time per call, calling
// between() after each call; the events sent, or 0 with the reason in error.
template <class Between>
uint64_t forwardStoredPackets(orvane::network::StreamServer& server, const std::string& path,
                              uint64_t sliceUs, std::string& error, Between between)
{
    orvane::formats::Aedat4Reader reader(path);
    if (!reader.open()) {
        error = reader.error();
        return 0;
    }
    const std::vector<orvane::formats::Aedat4Reader::StoredPacket> packets = reader.storedPackets();
    std::vector<orvane::network::StreamServer::StoredPayload> group;
    uint64_t sent = 0, refused = 0, groupFirst = 0;
    for (size_t i = 0; i <= packets.size(); ++i) {
        if (!group.empty() && (i == packets.size() || packets[i].firstTime >= groupFirst + sliceUs)) {
            sent += server.forward(group.data(), group.data() + group.size(), refused);
            group.clear();
            between();
        }
        if (i == packets.size()) break;
        if (group.empty()) groupFirst = packets[i].firstTime;
        group.push_back({packets[i].payload, packets[i].size});
    }
    if (refused) error = std::to_string(refused) + " packets could not be read";
    return refused ? 0 : sent;
}

}  // namespace bench
