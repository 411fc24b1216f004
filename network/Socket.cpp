/*
 * Implements the portable stream socket: static factories resolve, create and connect or bind a
 * socket and return an owning Socket, or an invalid one with the reason written to error. Each
 * factory first calls startSockets(), which on Windows starts Winsock once and elsewhere does
 * nothing. The blocking calls accept, sendAll and receive first pass through waitReady(), which on
 * Windows polls in 50 ms steps until the socket is ready or shutdown() has set shutDown, and on
 * POSIX returns at once because shutdown() of the handle ends the blocked call itself. Calls
 * interrupted by EINTR are retried, and the handle is released only by close(), which the
 * destructor and move assignment call.
 */
#include "network/Socket.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros of windows.h
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// winsock2.h first: the other two use its types.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <afunix.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane::network {
namespace {

#ifdef _WIN32
// Winsock is started once for the program.
struct WinsockStart {
    WinsockStart()
    {
        WSADATA data;
        // Asks for Winsock version 2.2.
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockStart() { WSACleanup(); }
};
void startSockets()
{
    // A function-local static is constructed on the first call, once even with several threads,
    // and destroyed at program exit, where it runs WSACleanup.
    static WinsockStart start;
}
void closeHandle(SocketHandle h)
{
    closesocket(h);
}
constexpr int kSendFlags = 0;
#else
void startSockets() {}
void closeHandle(SocketHandle h)
{
    ::close(h);
}
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a closed peer is an error, not SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif
#endif

// Non-blocking while connecting, so that the wait can be cancelled.
bool setBlocking(SocketHandle h, bool blocking)
{
#ifdef _WIN32
    // FIONBIO turns non-blocking mode on with a nonzero value and off with zero.
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(h, FIONBIO, &nonBlocking) == 0;
#else
    // The current flags are read first so that only O_NONBLOCK changes; if that read fails (a
    // negative value), the whole call fails.
    const int flags = fcntl(h, F_GETFL, 0);
    return flags >= 0 && fcntl(h, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
#endif
}

// Whether the connect() that just failed goes on in the background.
bool connectInProgress()
{
#ifdef _WIN32
    // After a non-blocking connect(), Winsock reports WSAEWOULDBLOCK where POSIX reports
    // EINPROGRESS.
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    return errno == EINPROGRESS;
#endif
}

// Makes lastError() tell this error (a socket error code, or a time-out).
void setLastError(int code, bool timedOut = false)
{
#ifdef _WIN32
    // With timedOut the code is ignored and the time-out error is set, so lastError() then reads
    // as a time-out.
    WSASetLastError(timedOut ? WSAETIMEDOUT : code);
#else
    errno = timedOut ? ETIMEDOUT : code;
#endif
}

// poll() of one socket: > 0 when ready, 0 at the time-out, < 0 on error.
int pollOne(SocketHandle h, short events, int timeoutMs)
{
#ifdef _WIN32
    WSAPOLLFD p{h, events, 0};
    return WSAPoll(&p, 1, timeoutMs);
#else
    pollfd p{h, events, 0};
    return ::poll(&p, 1, timeoutMs);
#endif
}

// On Windows this is always false, so the callers' retry loops never retry there.
bool interruptedCall()
{
#ifdef _WIN32
    return false;
#else
    return errno == EINTR;
#endif
}

// Where SO_NOSIGPIPE exists, the socket itself is told not to raise SIGPIPE when writing to a
// closed peer; elsewhere this does nothing.
void noSigPipe([[maybe_unused]] SocketHandle h)
{
#ifdef SO_NOSIGPIPE
    int one = 1;
    setsockopt(h, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
}

// The path must leave room for the terminating zero: with a 108-byte sun_path, for example, at
// most 107 characters fit.
bool fillUnixAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "the socket path is empty or longer than " + std::to_string(sizeof address.sun_path - 1) +
                " characters";
        return false;
    }
    // The terminator is not copied; the memset above already left it zero.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

}  // namespace

SocketHandle Socket::invalidHandle()
{
#ifdef _WIN32
    return SocketHandle(INVALID_SOCKET);
#else
    return -1;
#endif
}

Socket::~Socket()
{
    close();
}

// The moved-from object gets the invalid handle, so its destructor closes nothing; shutDown is
// copied through load() because an atomic cannot be moved.
Socket::Socket(Socket&& other) noexcept : handle(other.handle), shutDown(other.shutDown.load())
{
    other.handle = invalidHandle();
}

Socket& Socket::operator=(Socket&& other) noexcept
{
    // A self-move is skipped; otherwise close() would release the very handle that is about to be
    // kept.
    if (this != &other) {
        close();
        handle = other.handle;
        shutDown = other.shutDown.load();
        other.handle = invalidHandle();
    }
    return *this;
}

bool Socket::valid() const
{
    return handle != invalidHandle();
}

// On Windows the system message loses its trailing CR, LF and full stops and is followed by the
// numeric code in parentheses, or "socket error" when there is no message; on POSIX it is
// strerror(errno).
std::string Socket::lastError()
{
#ifdef _WIN32
    const int code = WSAGetLastError();
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(code),
                             0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
    return (n ? std::string(text, n) : std::string("socket error")) + " (" + std::to_string(code) + ")";
#else
    return std::strerror(errno);
#endif
}

// Tries each resolved address in order until one connects. Each attempt is non-blocking, so the
// wait can check cancel every 50 ms and give up at the deadline; error ends up holding the reason
// of the last failed attempt, or is cleared on success.
Socket Socket::connectTcp(const std::string& host, uint16_t port, int timeoutMs,
                          const std::atomic<bool>* cancel, std::string& error)
{
    startSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (r != 0 || !found) {
        error = "cannot resolve " + host + ": " + gai_strerror(r);
        return Socket();
    }
    // The default reason, kept when no address yields even a socket.
    error = "cannot connect to " + host + ":" + std::to_string(port);
    Socket result;
    for (addrinfo* a = found; a && !result.valid(); a = a->ai_next) {
        // s owns the handle, so a failed attempt closes it when s goes out of scope at the end of
        // the iteration.
        Socket s(SocketHandle(::socket(a->ai_family, a->ai_socktype, a->ai_protocol)));
        if (!s.valid()) continue;
        noSigPipe(s.handle);
        setBlocking(s.handle, false);
        // An immediate success leaves rc at 0 and skips the wait; a failure that is not an
        // in-progress connect goes straight to the error branch below.
        int rc = ::connect(s.handle, a->ai_addr, socklen_t(a->ai_addrlen));
        if (rc != 0 && connectInProgress()) {
            // The deadline covers this address only, so each address gets its own timeoutMs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            for (;;) {
                if (cancel && cancel->load()) {
                    error = "cancelled";
                    freeaddrinfo(found);
                    return Socket();
                }
                // The 50 ms steps bound how late a cancel is noticed; a timeoutMs of 10000, for
                // example, allows about 200 polls.
                const int n = pollOne(s.handle, POLLOUT, 50);
                if (n > 0) {
                    int soError = 0;
                    socklen_t len = sizeof soError;
                    // When the socket becomes writable, the pending connect has finished, and
                    // SO_ERROR tells whether it succeeded. Setting that value as the last error
                    // lets lastError() below describe the failure.
                    getsockopt(s.handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
                    rc = soError ? -1 : 0;
                    setLastError(soError);
                    break;
                }
                // A poll error other than an interrupt ends this attempt, and the poll's own error
                // becomes the reason.
                if (n < 0 && !interruptedCall()) break;
                // The deadline is checked after the poll, so the wait can pass it by up to one 50
                // ms step.
                if (std::chrono::steady_clock::now() > deadline) {
                    setLastError(0, true);
                    break;
                }
            }
        }
        // The socket goes back to blocking for later sends and receives; if that switch fails, the
        // attempt counts as failed.
        if (rc == 0 && setBlocking(s.handle, true)) {
            result = std::move(s);
        } else {
            error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + lastError();
        }
    }
    freeaddrinfo(found);
    if (result.valid()) {
        int one = 1;
        // TCP_NODELAY sends small writes at once instead of coalescing them.
        setsockopt(result.handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        error.clear();
    }
    return result;
}

// A blocking connect with no timeout and no cancel; SIGPIPE suppression is set only after it
// succeeds.
Socket Socket::connectUnix(const std::string& path, std::string& error)
{
    startSockets();
    sockaddr_un address;
    if (!fillUnixAddress(path, address, error)) return Socket();
    Socket s(SocketHandle(::socket(AF_UNIX, SOCK_STREAM, 0)));
    if (!s.valid() || ::connect(s.handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot connect to " + path + ": " + lastError();
        return Socket();
    }
    noSigPipe(s.handle);
    return s;
}

// Only the first resolved address is bound. An empty address with AI_PASSIVE means all local
// addresses, and AI_NUMERICSERV keeps the port from being looked up as a service name.
Socket Socket::listenTcp(const std::string& address, uint16_t port, std::string& error)
{
    startSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int r = getaddrinfo(address.empty() ? nullptr : address.c_str(), std::to_string(port).c_str(),
                              &hints, &found);
    if (r != 0 || !found) {
        error = "cannot resolve " + address + ": " + gai_strerror(r);
        return Socket();
    }
    Socket s(SocketHandle(::socket(found->ai_family, found->ai_socktype, found->ai_protocol)));
    int one = 1;
    // SO_REUSEADDR lets a restarted server bind the port again while old connections linger; if
    // setting it fails, the bind goes ahead anyway.
    if (s.valid())
        setsockopt(s.handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    const bool ok = s.valid() && ::bind(s.handle, found->ai_addr, socklen_t(found->ai_addrlen)) == 0 &&
                    ::listen(s.handle, 16) == 0;
    freeaddrinfo(found);
    if (!ok) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + lastError();
        return Socket();
    }
    return s;
}

Socket Socket::listenUnix(const std::string& path, std::string& error)
{
    startSockets();
    sockaddr_un address;
    if (!fillUnixAddress(path, address, error)) return Socket();
    // A socket left by an earlier server goes; any other file stays (and the bind fails).
    removeSocketFile(path);
    Socket s(SocketHandle(::socket(AF_UNIX, SOCK_STREAM, 0)));
    if (!s.valid() || ::bind(s.handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.handle, 16) != 0) {
        error = "cannot listen at " + path + ": " + lastError();
        return Socket();
    }
    return s;
}

// A wait or accept interrupted by EINTR, or a connection aborted by the peer (ECONNABORTED), sends
// the loop back to waiting instead of failing; these retries happen only on POSIX.
Socket Socket::accept(std::string& peer)
{
    sockaddr_storage address{};
    socklen_t len = sizeof address;
    for (;;) {
        if (!waitReady(POLLIN)) return Socket();
        const SocketHandle h = SocketHandle(::accept(handle, reinterpret_cast<sockaddr*>(&address), &len));
        if (h == invalidHandle()) {
#ifndef _WIN32
            if (errno == EINTR || errno == ECONNABORTED) continue;
#endif
            return Socket();
        }
        Socket s(h);
        noSigPipe(h);
        char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
        // Unix-domain peers have no printable address, so a fixed name is used. TCP peers get a
        // numeric host:port with no name lookup, and TCP_NODELAY is set on them.
        if (address.ss_family == AF_UNIX) {
            peer = "local client";
        } else {
            getnameinfo(reinterpret_cast<const sockaddr*>(&address), len, host, sizeof host, service,
                        sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
            peer = std::string(host) + ":" + service;
            int one = 1;
            setsockopt(h, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        }
        return s;
    }
}

// Returns 0 when getsockname fails or the socket is neither IPv4 nor IPv6 (a Unix socket, for
// example). After listenTcp with port 0, it returns the port the system picked, converted from
// network byte order.
uint16_t Socket::localPort() const
{
    sockaddr_storage address{};
    socklen_t len = sizeof address;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &len) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

// send may write fewer bytes than asked, so the loop advances p until n reaches zero. Each call is
// capped at 2^30 bytes so the count fits an int; 3 GiB, for example, goes out in at least three
// calls.
bool Socket::sendAll(const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const int chunk = int(std::min<size_t>(n, size_t(1) << 30));
        if (!waitReady(POLLOUT)) return false;
        const auto sent = ::send(handle, p, chunk, kSendFlags);
        if (sent < 0) {
            if (interruptedCall()) continue;
            return false;
        }
        // A send that writes nothing counts as a dead connection, which keeps the loop from
        // spinning.
        if (sent == 0) return false;
        p += sent;
        n -= size_t(sent);
    }
    return true;
}

// Makes a single recv of up to 2^30 bytes and retries only on an interrupt, so a short read is
// returned as it is.
long Socket::receive(void* data, size_t n)
{
    for (;;) {
        const int chunk = int(std::min<size_t>(n, size_t(1) << 30));
        if (!waitReady(POLLIN)) return -1;
        const auto got = ::recv(handle, static_cast<char*>(data), chunk, 0);
        if (got < 0 && interruptedCall()) continue;
        return long(got);
    }
}

// Returns false only on Windows, and only after shutdown().
bool Socket::waitReady([[maybe_unused]] short events)
{
#ifdef _WIN32
    for (;;) {
        if (shutDown) return false;
        const int n = pollOne(handle, events, 50);
        if (n != 0) return true;  // ready, or an error the call itself then reports
    }
#else
    return true;  // shutdown() ends the blocking calls by itself
#endif
}

void Socket::removeSocketFile(const std::string& path)
{
#ifdef _WIN32
    // A Unix socket is a reparse point of its own tag.
    WIN32_FIND_DATAA found;
    // FindFirstFileA gives the file's attributes and, in dwReserved0, its reparse tag; the search
    // handle is closed at once.
    const HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    FindClose(h);
#ifdef IO_REPARSE_TAG_AF_UNIX
    // When the headers lack IO_REPARSE_TAG_AF_UNIX, nothing is removed.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        found.dwReserved0 == IO_REPARSE_TAG_AF_UNIX)
        DeleteFileA(path.c_str());
#endif
#else
    struct stat st;
    // lstat does not follow a symlink, so only an actual socket at path is unlinked.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path.c_str());
#endif
}

bool Socket::readable() const
{
    // A zero timeout makes this an instant check; a poll error reads as not readable.
    return pollOne(handle, POLLIN, 0) > 0;
}

// shutDown is set before the shutdown call so that a Windows waitReady loop sees it at its next 50
// ms step. The handle stays open until close().
void Socket::shutdown()
{
    if (!valid()) return;
    shutDown = true;
#ifdef _WIN32
    ::shutdown(handle, SD_BOTH);
#else
    ::shutdown(handle, SHUT_RDWR);
#endif
}

// Resetting the handle makes close() do nothing when called again, as the destructor does after an
// explicit close.
void Socket::close()
{
    if (!valid()) return;
    closeHandle(handle);
    handle = invalidHandle();
}

}  // namespace orvane::network
