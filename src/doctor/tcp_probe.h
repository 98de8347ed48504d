#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

namespace soltara::doctor {

enum class TcpOutcome {
    Pending,      ///< not tried yet
    Reachable,    ///< the connection was made
    Refused,      ///< the host answered, nothing listens on the port
    UnknownHost,  ///< the name does not resolve
    NoAnswer,     ///< nothing came back within the time limit
    Failed,       ///< another network error, in the detail
};

/// One TCP connection attempt with a time limit, closed again as soon as it is made. It reports
/// through its signal, so a window keeps running while it waits.
class TcpProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLimitMs = 3000;

    explicit TcpProbe(QObject* parent = nullptr);

    void start(const QString& host, quint16 port, int limitMs = kLimitMs);
    bool isRunning() const { return running; }

    /// Tries and waits for the outcome (runs a local event loop); `detail` gets the error text.
    static TcpOutcome probe(const QString& host, quint16 port, QString* detail, int limitMs = kLimitMs);

signals:
    void finished(soltara::doctor::TcpOutcome outcome, const QString& detail);

private:
    void finish(TcpOutcome outcome, const QString& detail);

    QTcpSocket socket;
    QTimer limit;
    bool running = false;
};

}  // namespace soltara::doctor
