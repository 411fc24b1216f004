/*
 * Turns an endpoint into display text and reads HOST:PORT text into a TCP endpoint.
 */
#include "network/Endpoint.h"

#include <cstdlib>

namespace orvane::network {

std::string Endpoint::text() const
{
    if (isUnix()) return unixPath;
    // Any colon in the host marks an IPv6 address: host "::1" with port 7777 gives "[::1]:7777".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool parseHostPort(const std::string& text, Endpoint& endpoint, std::string& error)
{
    // The last colon splits host from port, so "[::1]:7777" splits after "]"; text with no colon,
    // a leading one or a trailing one is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        error = "'" + text + "' is not HOST:PORT";
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    // end must reach the text's end, so "80x" is refused.
    if (host.empty() || *end || port < 1 || port > 65535) {
        error = "'" + text + "' is not HOST:PORT (a port from 1 to 65535)";
        return false;
    }
    // unixPath is left empty, so the result is a TCP endpoint.
    endpoint = Endpoint{host, uint16_t(port), {}};
    return true;
}

}  // namespace orvane::network
