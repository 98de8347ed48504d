#pragma once

#include <functional>
#include <memory>

#include <QHostAddress>

#include "feature/command_dispatcher.h"
#include "remote/request_assembler.h"

namespace soltara {
class Notifier;
}

namespace soltara::remote {

class ConnectionListener;
class StationConnection;

/// The remote command server, one step per service pass: listen, accept one connection, take one
/// request, and send its reply at the end of the next pass. Only non-blocking checks decide, so a
/// silent or misbehaving peer never holds up the device communication.
class CommandServer
{
public:
    /// Replies a peer leaves unread beyond this close its connection.
    static constexpr qint64 kMaxUnsent = 1024 * 1024;
    static constexpr qint64 kReadChunk = 1024;
    /// Keep-alive of the station's connection: a station whose host died without closing it stops
    /// answering the probes, and the interface is free for the next one about a minute later.
    static constexpr int kKeepAliveIdleSeconds = 30;
    static constexpr int kKeepAliveIntervalSeconds = 10;
    static constexpr int kKeepAliveProbes = 3;
    /// Passes between attempts to open a port that could not be opened.
    static constexpr int kListenRetryPasses = 20;

    struct Settings
    {
        bool DuViTCP_Enabled = false;
        quint16 DuViTCP_Port = 0;
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
    };

    CommandServer(feature::CommandDispatcher& dispatcher, std::function<feature::LinkStatus()> linkStatus,
                  Notifier& notifier);
    ~CommandServer();

    void configure(const Settings& settings);
    void DuViTCP_Run();
    /// Closing: sends the reply still owed to the station and what it has not taken yet as far as it
    /// takes it now, then closes its connection and the listening socket; the server stays off.
    void close();

    /// The port it listens on (the real one after binding port 0), or 0.
    quint16 listeningPort() const;
    int state() const { return Status; }
    /// The socket of the station being served, or -1.
    int connectionDescriptor() const;

private:
    void listen();
    void accept();
    void receive();
    void reply();
    void dropConnection(const QString& why);
    void reportRefused();

    feature::CommandDispatcher& dispatcher;
    std::function<feature::LinkStatus()> linkStatus;
    Notifier& notifier;
    Settings settings;
    int Status = 0;
    int retryCountdown = 0;
    std::unique_ptr<ConnectionListener> DuViTCP_Listener;
    std::unique_ptr<StationConnection> DuViTCP_Stream;
    RequestAssembler assembler;
};

}  // namespace soltara::remote
