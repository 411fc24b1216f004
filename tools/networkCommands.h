// orvane-raw's network commands: serve a recording or the camera as an
// AEDAT 4 network stream, and receive one into a recording.
//
//   orvane-raw serve SOURCE [--port 7777] [--bind 127.0.0.1] [--unix PATH] [--speed S] [--loop]
//                    [--compression lz4|zstd|none]
//   orvane-raw receive HOST:PORT|--unix PATH OUT [--seconds S] [--format F] [--compression C]
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orvane/driver.h"

namespace orvane_raw {

using ReaderOpener = std::function<std::unique_ptr<orvane::DvsFileReader>(const std::string& path)>;

// argv: the arguments after SOURCE (serve) or after the first one (receive).
int serveCommand(const std::string& source, int argc, char** argv, const ReaderOpener& open);
int receiveCommand(const std::string& first, int argc, char** argv);

extern const char* const kNetworkUsage;

}  // namespace orvane_raw
