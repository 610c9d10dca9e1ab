/*
 * Wraps a POSIX TCP socket for the sync client. ResolveSyncEndpoints runs getaddrinfo once;
 * Connect starts a non-blocking connection to one endpoint, and CheckConnected later polls it with
 * no timeout. Send and Receive use MSG_DONTWAIT and turn a full or empty buffer into 0 or
 * nothingWaiting instead of an error. An fd_ of -1 marks a closed socket.
 */
#include "sync/VEK_SyncSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

bool ResolveSyncEndpoints(const std::string& host, uint16_t port, std::vector<SyncEndpoint>& endpoints,
                          std::string& error)
{
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is given as digits, so no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0) {
        error = gai_strerror(status);
        return false;
    }
    // Cleared only after a successful lookup: a failed one leaves the caller's list as it was.
    endpoints.clear();
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SyncEndpoint endpoint;
        std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
        endpoint.size = entry->ai_addrlen;
        endpoints.push_back(endpoint);
    }
    freeaddrinfo(found);
    if (endpoints.empty()) error = "no address to connect to";
    return !endpoints.empty();
}

SyncSocket::Progress SyncSocket::Connect(const SyncEndpoint& endpoint, std::string& error)
{
    Close();
    // SOCK_NONBLOCK makes connect return at once instead of waiting for the editor.
    fd_ = socket(endpoint.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return Progress::failed;
    }
    // Commands are a few bytes each and the editor shows the row as it comes.
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&endpoint.address), endpoint.size) == 0) return Progress::done;
    // EINPROGRESS: the connection goes on in the background, and CheckConnected tells when it
    // ends.
    if (errno == EINPROGRESS) return Progress::pending;
    error = std::strerror(errno);
    Close();
    return Progress::failed;
}

SyncSocket::Progress SyncSocket::CheckConnected(std::string& error)
{
    pollfd watched = {fd_, POLLOUT, 0};
    // A zero timeout only looks. Writable means the connection attempt has ended either way, and
    // SO_ERROR tells whether it failed.
    if (poll(&watched, 1, 0) == 0) return Progress::pending;
    int status = 0;
    socklen_t size = sizeof status;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &status, &size) != 0) status = errno;
    if (status == 0) return Progress::done;
    error = std::strerror(status);
    Close();
    return Progress::failed;
}

long SyncSocket::Send(const uint8_t* bytes, std::size_t size, std::string& error)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const ssize_t sent = send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return long(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    error = std::strerror(errno);
    return -1;
}

SyncSocket::Received SyncSocket::Receive(uint8_t* buffer, std::size_t capacity, std::size_t& count,
                                         std::string& error)
{
    count = 0;
    const ssize_t got = recv(fd_, buffer, capacity, MSG_DONTWAIT);
    if (got > 0) {
        count = std::size_t(got);
        return Received::data;
    }
    // On a stream, recv returning 0 means the peer shut the connection down.
    if (got == 0) return Received::closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Received::nothingWaiting;
    error = std::strerror(errno);
    return Received::failed;
}

bool SyncSocket::HasMoreWaiting() const
{
    uint8_t byte = 0;
    // MSG_PEEK leaves the byte in place for the next Receive.
    return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void SyncSocket::Close()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}
