// A sync-tracker editor scripted by the test: a listening socket on 127.0.0.1 (port chosen
// by the system), one connection at a time, driven step by step from the test's thread.
// It never waits except in WaitForTraffic, which returns as soon as a byte or a connection
// arrives (or after a few milliseconds, so that the test's loop can run the player's frame).
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

class ScriptedEditor {
public:
    // Bound but not yet listening: a connection to it is refused, as to an editor not started.
    ScriptedEditor()
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~ScriptedEditor()
    {
        CloseConnection();
        if (bystander_ >= 0) close(bystander_);
        if (listener_ >= 0) close(listener_);
    }
    ScriptedEditor(const ScriptedEditor&) = delete;
    ScriptedEditor& operator=(const ScriptedEditor&) = delete;

    uint16_t Port() const { return port_; }
    // backlog 0 lets one connection wait to be taken; the system drops the next ones' first
    // packets, so that they wait for an answer, as from an editor that hangs.
    void Listen(int backlog = 8) { listen(listener_, backlog); }

    // A connection of somebody else's that waits to be taken; closed with the editor.
    bool ConnectBystander()
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        bystander_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return connect(bystander_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // Takes a waiting connection (a new one replaces nothing: the last is closed first by
    // the test) and reads what has arrived on it.
    void Poll()
    {
        if (connection_ < 0) {
            const int accepted = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted >= 0) {
                connection_ = accepted;
                ++accepted_;
                received_.clear();
                peerClosed_ = false;
            }
        }
        if (connection_ < 0 || peerClosed_) return;
        char buffer[4096];
        for (;;) {
            const ssize_t got = recv(connection_, buffer, sizeof buffer, 0);
            if (got > 0) {
                received_.append(buffer, std::size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) peerClosed_ = true;
            return;
        }
    }

    void WaitForTraffic() const
    {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {connection_, POLLIN, 0}};
        poll(watched, connection_ >= 0 ? 2 : 1, 5);
    }

    // Sends every byte, waiting (with a deadline) while the player's socket is full; stops
    // when the player has closed the connection.
    bool Send(const std::string& bytes)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t sent = 0;
        while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t count = send(connection_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count > 0) {
                sent += std::size_t(count);
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd watched = {connection_, POLLOUT, 0};
                poll(&watched, 1, 50);
            } else {
                return false;
            }
        }
        return sent == bytes.size();
    }

    void CloseConnection()
    {
        if (connection_ >= 0) close(connection_);
        connection_ = -1;
    }

    const std::string& Received() const { return received_; }
    void ForgetReceived() { received_.clear(); }
    bool PeerClosed() const { return peerClosed_; }
    int Accepted() const { return accepted_; }

private:
    int listener_ = -1;
    int connection_ = -1;
    int bystander_ = -1;
    uint16_t port_ = 0;
    std::string received_;
    bool peerClosed_ = false;
    int accepted_ = 0;
};
