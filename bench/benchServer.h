// The network benchmarks' server: the loopback address, a port the system
// chooses, queues large enough that nothing is dropped (they measure
// throughput), no log.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

}  // namespace bench
