// Where a stream is: a TCP host and port, or a Unix socket path.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::network {

struct Endpoint {
    std::string host;      // TCP: a name or address
    uint16_t port = 0;     // TCP
    std::string unixPath;  // a Unix socket instead, when not empty

    bool isUnix() const { return !unixPath.empty(); }
    // "host:port" ("[::1]:7777" for IPv6 addresses), or the socket path.
    std::string text() const;
};

// Reads "host:port" ("[v6 address]:port" too); false with the reason when
// the text is not one.
bool parseHostPort(const std::string& text, Endpoint& endpoint, std::string& error);

}  // namespace orvane::network
