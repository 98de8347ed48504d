/*
 * Makes one connection attempt and turns whichever comes first, a connection, a socket error or
 * the timer, into a single finished signal. The three meet in finish, where the running flag lets
 * only the first one through. The static probe wraps the same path in a local event loop for
 * callers that need to wait.
 */
#include "doctor/tcp_probe.h"

#include <QEventLoop>

namespace soltara::doctor {

TcpProbe::TcpProbe(QObject* parent) : QObject(parent)
{
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(TcpOutcome::NoAnswer, QString()); });
    connect(&socket, &QTcpSocket::connected, this, [this] { finish(TcpOutcome::Reachable, QString()); });
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        switch (error) {
            case QAbstractSocket::ConnectionRefusedError:
                finish(TcpOutcome::Refused, socket.errorString());
                break;
            case QAbstractSocket::HostNotFoundError:
                finish(TcpOutcome::UnknownHost, socket.errorString());
                break;
            case QAbstractSocket::SocketTimeoutError:
                finish(TcpOutcome::NoAnswer, socket.errorString());
                break;
            default:
                finish(TcpOutcome::Failed, socket.errorString());
                break;
        }
    });
}

void TcpProbe::start(const QString& host, quint16 port, int limitMs)
{
    socket.abort();
    // Flag and timer are set before connecting, so an error raised inside connectToHost already
    // counts as the outcome.
    running = true;
    limit.start(limitMs);
    socket.connectToHost(host, port);
}

void TcpProbe::finish(TcpOutcome outcome, const QString& detail)
{
    if (!running) {
        return;
    }
    // Cleared before the abort, so that a signal the abort sets off is dropped by the check above.
    running = false;
    limit.stop();
    // Only a check: the device keeps its one connection for the program.
    socket.abort();
    emit finished(outcome, detail);
}

TcpOutcome TcpProbe::probe(const QString& host, quint16 port, QString* detail, int limitMs)
{
    TcpProbe probe;
    TcpOutcome result = TcpOutcome::Pending;
    QEventLoop loop;
    connect(&probe, &TcpProbe::finished, &loop, [&](TcpOutcome outcome, const QString& text) {
        result = outcome;
        if (detail != nullptr) {
            *detail = text;
        }
        loop.quit();
    });
    probe.start(host, port, limitMs);
    // An attempt that ended inside start has already called quit, which does nothing to a loop not
    // yet running; exec would then wait forever.
    if (probe.isRunning()) {
        loop.exec();
    }
    return result;
}

}  // namespace soltara::doctor
