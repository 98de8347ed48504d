#pragma once

#include <deque>
#include <optional>
#include <utility>

#include <QTcpServer>

namespace soltara::remote {

/// A TCP listener that hands out accepted connections as raw socket descriptors, so that the server
/// drives them itself: a QTcpSocket takes a peer's half-close for a full close and drops the reply
/// still owed to it.
class ConnectionListener : public QTcpServer
{
    Q_OBJECT

public:
    /// Connections accepted while this many wait are answered ">ERROR busy" and closed at once, so a
    /// flood of them cannot use up the process's descriptors.
    static constexpr std::size_t kMaxWaiting = 30;

    using QTcpServer::QTcpServer;
    ~ConnectionListener() override;

    /// The longest waiting connection, now owned by the caller; nothing when none waits.
    std::optional<qintptr> takeConnection();
    bool hasWaiting() const { return !waiting.empty(); }
    /// How many connections were turned away since the last call.
    std::size_t takeRefusedCount() { return std::exchange(refused, 0); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    /// Closes the waiting connections whose stations left without a request.
    void dropClosed();

    std::deque<qintptr> waiting;
    std::size_t refused = 0;
};

}  // namespace soltara::remote
