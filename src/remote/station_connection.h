#pragma once

#include <QByteArray>
#include <QString>

namespace soltara::remote {

/// The accepted connection of a remote station, driven on its raw socket without ever waiting.
/// Unlike a QTcpSocket it keeps writing after the peer has closed its sending side, so a station
/// that half-closes after its request still gets the reply.
class StationConnection
{
public:
    enum class Received { Data, Nothing, Ended, Failed };

    /// Takes over a connected socket; closes it when destroyed.
    explicit StationConnection(qintptr socketDescriptor);
    ~StationConnection();
    StationConnection(const StationConnection&) = delete;
    StationConnection& operator=(const StationConnection&) = delete;

    int descriptor() const { return socket; }

    /// Lets the kernel probe an idle connection: after `idleSeconds` without traffic, every
    /// `intervalSeconds`, closing it after `probes` unanswered ones; sent data that stays
    /// unacknowledged that long closes it too. False when the system refuses.
    bool keepAlive(int idleSeconds, int intervalSeconds, int probes);

    /// Reads at most `maxBytes` that have arrived into `bytes`. Ended: the peer sends no more.
    Received receive(QByteArray& bytes, qint64 maxBytes);

    /// Queues `bytes` and sends what the peer takes now; false when the connection failed.
    bool send(const QByteArray& bytes);
    /// Sends what is queued as far as the peer takes it now; false when the connection failed.
    bool flush();
    /// Bytes queued that the peer has not taken yet.
    qint64 unsent() const { return outgoing.size(); }

    /// Makes the close a reset: what is still queued, here or in the kernel, is thrown away
    /// instead of being delivered to a peer that does not read.
    void resetOnClose();

    QString errorString() const { return error; }

private:
    int socket;
    QByteArray outgoing;
    QString error;
};

}  // namespace soltara::remote
