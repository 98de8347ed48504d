/*
 * Carries bytes over one QTcpSocket whose connection is set up asynchronously. After connecting
 * has started, the caller polls the connection state, and transfers are refused until it is
 * established. A socket object exists from the attempt until it is closed, so being open does not
 * mean being connected. Reading returns an empty array when time runs out on a live connection and
 * no value when the connection fails.
 */
#include "link/tcp_transport.h"

#include <algorithm>

#include <QTcpSocket>

#include "common/notifier.h"
#include "link/device_link.h"

namespace soltara::link {
namespace {

// The most one read returns; the rest stays in the socket's buffer.
constexpr qint64 kReadChunk = 10000;
constexpr qint64 kDiscardChunk = 1000;

}  // namespace

TcpTransport::TcpTransport(Notifier& owner) : notifier(owner) {}

TcpTransport::~TcpTransport() = default;

bool TcpTransport::connectTo(const QString& host, quint16 port)
{
    close();
    socket = std::make_unique<QTcpSocket>();
    // Returns at once, before the host is looked up or reached, so a true result only means that
    // the attempt is under way.
    socket->connectToHost(host, port);
    return socket->state() != QAbstractSocket::UnconnectedState;
}

TcpTransport::Connection TcpTransport::connection() const
{
    if (!socket) {
        return Connection::None;
    }
    switch (socket->state()) {
        case QAbstractSocket::ConnectingState:
        case QAbstractSocket::HostLookupState:
            return Connection::Connecting;
        case QAbstractSocket::ConnectedState:
            return Connection::Connected;
        // A refused connection, for example, is back in the unconnected state and ends here; the
        // socket's error then separates an unknown host from other failures.
        default:
            break;
    }
    return socket->error() == QAbstractSocket::HostNotFoundError ? Connection::HostNotFound
                                                                 : Connection::Failed;
}

void TcpTransport::discardPending()
{
    if (!socket) {
        return;
    }
    do {
        while (socket->bytesAvailable() > 0) {
            socket->read(kDiscardChunk);
        }
    } while (socket->waitForReadyRead(0));
}

bool TcpTransport::connected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }

void TcpTransport::close()
{
    if (socket) {
        // Aborting drops unsent data and does not wait for the peer, so closing cannot stall the
        // caller.
        socket->abort();
        socket.reset();
    }
}

bool TcpTransport::write(std::string_view bytes, const QDeadlineTimer& deadline)
{
    if (!connected()) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    if (socket->write(bytes.data(), size) != size) {
        return false;
    }
    // One wait may send only part of the buffer, so it repeats until nothing is left. All rounds
    // share one deadline, and running out of it fails the write.
    while (socket->bytesToWrite() > 0) {
        const auto remaining = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
        if (!socket->waitForBytesWritten(remaining)) {
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> TcpTransport::read(const QDeadlineTimer& deadline)
{
    if (!connected()) {
        return std::nullopt;
    }
    // The receive time-out counts from the send; an answer that arrives in pieces wakes the wait
    // for each piece but never gets more time.
    const auto remaining = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    if (socket->bytesAvailable() <= 0) {
        if (remaining == 0) {
            return QByteArray();
        }
        if (!socket->waitForReadyRead(remaining)) {
            // Only a time-out on a live connection counts as silence; a peer that closes during
            // the wait ends in the failure below.
            if (socket->error() == QAbstractSocket::SocketTimeoutError && connected()) {
                return QByteArray();
            }
            notifier.DebugMsg(QStringLiteral("Ethernet receive failed: %1").arg(socket->errorString()));
            return std::nullopt;
        }
    }
    QByteArray bytes = socket->read(kReadChunk);
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    return bytes;
}

int TcpTransport::answerBudgetMs(const WaitClass& waitClass) const
{
    // With the default table Normal and Short both give 3000 ms here and Long gives 32000 ms, so a
    // short class does not shorten the wait on Ethernet.
    return static_cast<int>(waitClass.ETH_QueryTimeout);
}

void TcpTransport::noteTimeout()
{
    // Only logs; the socket stays open and the caller decides what follows.
    notifier.DebugMsg(QStringLiteral("Ethernet receive failed: no answer in time"));
}

}  // namespace soltara::link
