// A small portable wrapper of stream sockets (TCP and Unix domain): connect,
// listen, accept, send everything, receive some. POSIX sockets; the Winsock
// pieces sit behind _WIN32. Blocking calls of one thread are ended from
// another through shutdown(), which makes them return at once (with
// Winsock, whose shutdown() does not end a blocked accept(), the calls wait
// in steps of 50 ms and look whether shutdown() came).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::network {

#ifdef _WIN32
using SocketHandle = uintptr_t;
#else
using SocketHandle = int;
#endif

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const;

    // Connects to host:port (names resolved, IPv4 or IPv6) or to the Unix
    // socket at path. Gives up after timeoutMs or when *cancel becomes true;
    // an invalid socket with the reason in error on failure.
    static Socket connectTcp(const std::string& host, uint16_t port, int timeoutMs,
                             const std::atomic<bool>* cancel, std::string& error);
    static Socket connectUnix(const std::string& path, std::string& error);
    // Listens on address:port (port 0: one the system chooses) or at a Unix
    // socket path (an old socket there is replaced; any other file is kept
    // and the listen fails).
    static Socket listenTcp(const std::string& address, uint16_t port, std::string& error);
    static Socket listenUnix(const std::string& path, std::string& error);

    // The next connection; invalid when the socket was shut down or failed.
    Socket accept(std::string& peer);
    // The port a TCP socket is bound to.
    uint16_t localPort() const;

    // Sends all n bytes; false when the connection failed or was shut down.
    bool sendAll(const void* data, size_t n);
    // Receives up to n bytes: the count, 0 at the end of the stream, -1 on error.
    long receive(void* data, size_t n);
    // Whether receive() would return at once (bytes, the end or an error are there).
    bool readable() const;
    // Ends the blocking calls of other threads on this socket, and the connection.
    void shutdown();
    void close();

    // Removes the Unix socket at path; any other file there stays.
    static void removeSocketFile(const std::string& path);

    // The last socket error as text.
    static std::string lastError();

private:
    explicit Socket(SocketHandle h) : handle(h) {}
    // Winsock: whether the blocking calls have room to go on (see waitReady).
    bool waitReady(short events);

    SocketHandle handle = invalidHandle();
    std::atomic<bool> shutDown{false};  // shutdown() was called
    static SocketHandle invalidHandle();
};

}  // namespace orvane::network
