#pragma once

#include <QString>
#include <cstdint>

#include "sim/fd_channel.h"

namespace soltara::sim {

/// The device's TCP port: one connection at a time; the next waiting one is accepted when it closes.
class TcpServer
{
public:
    TcpServer() = default;
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    /// Port 0 binds an ephemeral port.
    bool listen(const QString& host, std::uint16_t port, QString* error);
    void close();

    std::uint16_t port() const { return port_; }
    int listenFd() const { return listenFd_; }
    bool isListening() const { return listenFd_ >= 0; }

    /// Accepts a waiting connection if none is open; true when one was accepted.
    bool acceptPending();
    FdChannel& client() { return client_; }
    void closeClient() { client_.close(); }

private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    FdChannel client_;
};

}  // namespace soltara::sim
