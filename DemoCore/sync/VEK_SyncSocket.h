// SyncSocket: the sync client's TCP connection, non-blocking throughout: connecting,
// sending and receiving never wait, so that the frame loop never stalls on the editor.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SyncEndpoint {
    sockaddr_storage address = {};
    socklen_t size = 0;
};

// The addresses of host:port, in the order the system prefers. Name lookup may wait: call
// it once, before the show plays. False with the reason when the host is unknown.
bool ResolveSyncEndpoints(const std::string& host, uint16_t port, std::vector<SyncEndpoint>& endpoints,
                          std::string& error);

class SyncSocket {
public:
    SyncSocket() = default;
    ~SyncSocket() { Close(); }
    SyncSocket(const SyncSocket&) = delete;
    SyncSocket& operator=(const SyncSocket&) = delete;

    enum class Progress { pending, done, failed };

    // Starts connecting; pending while the connection is under way, failed (with the
    // reason) when it failed at once.
    Progress Connect(const SyncEndpoint& endpoint, std::string& error);
    // Whether the connection started by Connect is made, looked at without waiting.
    Progress CheckConnected(std::string& error);

    // Sends what the system takes now: the bytes taken (maybe 0), or -1 with the reason
    // when the connection is broken.
    long Send(const uint8_t* bytes, std::size_t size, std::string& error);

    enum class Received { data, nothingWaiting, closed, failed };
    // Reads what has arrived, at most capacity bytes, into buffer.
    Received Receive(uint8_t* buffer, std::size_t capacity, std::size_t& count, std::string& error);
    // More bytes have arrived than were read (or the peer closed).
    bool HasMoreWaiting() const;

    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
