/*
 * Serves remote stations over TCP as a state machine that takes one step per DuViTCP_Run() call.
 * Status 0 opens the listener, 1 takes a waiting connection, 2 receives, and 3 sends the reply to
 * the request taken in an earlier pass. After a reply it goes back to 2, and after a lost
 * connection to 1 with the listener still open. The states rely on their objects: 1 needs a
 * listener, 2 and 3 need a stream as well, so whoever resets one of these must set Status to
 * match. configure() must enable the server before any step runs.
 */
#include "remote/command_server.h"

#include "common/notifier.h"
#include "remote/connection_listener.h"
#include "remote/station_connection.h"

namespace soltara::remote {

CommandServer::CommandServer(feature::CommandDispatcher& commands,
                             std::function<feature::LinkStatus()> status, Notifier& messages)
    : dispatcher(commands), linkStatus(std::move(status)), notifier(messages)
{}

// Defined here because the header only declares the listener and stream classes, and unique_ptr
// needs the full types to delete them.
CommandServer::~CommandServer() = default;

void CommandServer::configure(const Settings& newSettings)
{
    settings = newSettings;
    DuViTCP_Stream.reset();
    DuViTCP_Listener.reset();
    assembler.clear();
    Status = 0;
    // Without this, new settings would first wait out the retry delay left by the old port.
    retryCountdown = 0;
}

void CommandServer::close()
{
    if (DuViTCP_Stream) {
        // Status 3 means a request was processed but its reply has not been sent yet.
        if (Status == 3) {
            reply();
        }
        // The stream is tested again because reply() may have dropped the connection and reset it.
        if (DuViTCP_Stream && !DuViTCP_Stream->flush()) {
            notifier.DebugMsg(
                QStringLiteral("Remote command connection: the last reply could not be sent: ") +
                DuViTCP_Stream->errorString());
        }
    }
    if (DuViTCP_Stream || DuViTCP_Listener) {
        notifier.DebugMsg(QStringLiteral("Remote command interface closed"));
    }
    DuViTCP_Stream.reset();
    DuViTCP_Listener.reset();
    assembler.clear();
    settings.DuViTCP_Enabled = false;
    Status = 0;
}

quint16 CommandServer::listeningPort() const
{
    return DuViTCP_Listener && DuViTCP_Listener->isListening() ? DuViTCP_Listener->serverPort() : 0;
}

int CommandServer::connectionDescriptor() const { return DuViTCP_Stream ? DuViTCP_Stream->descriptor() : -1; }

void CommandServer::DuViTCP_Run()
{
    if (!settings.DuViTCP_Enabled) {
        return;
    }
    // Runs in every state, so stations refused while another one is being served are reported too.
    reportRefused();
    switch (Status) {
        case 0:
            listen();
            return;
        case 1:
            accept();
            return;
        case 2:
            receive();
            return;
        case 3:
            reply();
            return;
        default:
            Status = 0;
            return;
    }
}

void CommandServer::reportRefused()
{
    // One line a pass however many came, so a flood of connections cannot flood the debug output.
    if (const std::size_t refused = DuViTCP_Listener ? DuViTCP_Listener->takeRefusedCount() : 0) {
        notifier.DebugMsg(QStringLiteral("Remote command interface busy: %1 connection(s) answered "
                                         "\"ERROR busy\" and closed; %2 stations already wait")
                              .arg(refused)
                              .arg(ConnectionListener::kMaxWaiting));
    }
}

void CommandServer::listen()
{
    // After a failed attempt the next 20 passes only count down, and the 21st tries again.
    if (retryCountdown > 0) {
        --retryCountdown;
        return;
    }
    DuViTCP_Listener = std::make_unique<ConnectionListener>();
    const QString where =
        QStringLiteral("%1:%2").arg(settings.bindAddress.toString()).arg(settings.DuViTCP_Port);
    if (!DuViTCP_Listener->listen(settings.bindAddress, settings.DuViTCP_Port)) {
        notifier.DebugMsg(QStringLiteral("Remote command interface: cannot listen on %1: %2; retrying")
                              .arg(where, DuViTCP_Listener->errorString()));
        DuViTCP_Listener.reset();
        retryCountdown = kListenRetryPasses;
        return;
    }
    // The port is asked from the listener, since a configured port 0 lets the system choose one.
    notifier.DebugMsg(QStringLiteral("Remote command interface listening on %1:%2")
                          .arg(settings.bindAddress.toString())
                          .arg(DuViTCP_Listener->serverPort()));
    if (!settings.bindAddress.isLoopback()) {
        notifier.DebugMsg(
            QStringLiteral("Warning: the remote command interface is reachable from other hosts "
                           "(%1); anyone who can connect can change the device's settings")
                .arg(settings.bindAddress.toString()));
    }
    Status = 1;
}

void CommandServer::accept()
{
    // A timeout of 0 only polls, so the pass does not wait for a station.
    if (!DuViTCP_Listener->hasWaiting()) {
        DuViTCP_Listener->waitForNewConnection(0);
    }
    const std::optional<qintptr> connection = DuViTCP_Listener->takeConnection();
    if (!connection) {
        return;
    }
    DuViTCP_Stream = std::make_unique<StationConnection>(*connection);
    // Failing to set keep-alive is only reported; the station is served all the same.
    if (!DuViTCP_Stream->keepAlive(kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, kKeepAliveProbes)) {
        notifier.DebugMsg(QStringLiteral("Remote command connection without keep-alive: ") +
                          DuViTCP_Stream->errorString());
    }
    // Bytes of an unfinished request from an earlier station must not become the start of this
    // one's.
    assembler.clear();
    Status = 2;
}

void CommandServer::dropConnection(const QString& why)
{
    // Callers build the reason from the stream's error text before the call, because the stream is
    // gone after the next step.
    notifier.DebugMsg(QStringLiteral("Remote command connection closed: %1").arg(why));
    DuViTCP_Stream.reset();
    assembler.clear();
    Status = 1;
}

void CommandServer::receive()
{
    // A reply the peer could not take at once goes out as it reads.
    if (!DuViTCP_Stream->flush()) {
        dropConnection(QStringLiteral("the reply could not be sent: ") + DuViTCP_Stream->errorString());
        return;
    }
    QByteArray bytes;
    // One pass asks for at most kReadChunk (1024) bytes, so a longer request is put together over
    // several passes.
    switch (DuViTCP_Stream->receive(bytes, kReadChunk)) {
        case StationConnection::Received::Data:
            assembler.append(bytes);
            if (const auto request = assembler.takeRequest()) {
                if (request->tooLong) {
                    // A refused request also leads to Status 3, so the station gets its error
                    // through the same reply path.
                    dispatcher.refuse(feature::reply::exception(QStringLiteral("request too long")));
                } else {
                    dispatcher.ProcessMessage(request->message);
                }
                Status = 3;
            }
            return;
        case StationConnection::Received::Nothing:
            return;
        case StationConnection::Received::Ended:
            // A peer that only closed its sending side still reads what it is owed.
            if (DuViTCP_Stream->unsent() == 0) {
                dropConnection(QStringLiteral("the peer closed it"));
            }
            return;
        case StationConnection::Received::Failed:
            dropConnection(QStringLiteral("receiving failed: ") + DuViTCP_Stream->errorString());
            return;
    }
}

void CommandServer::reply()
{
    // Set before sending, because dropConnection() sets Status to 1. Setting 2 afterwards would
    // make the next pass call receive() without a stream.
    Status = 2;
    // The link status is fetched now and not when the request arrived, so the placeholder reports
    // how the link stands at sending time.
    if (!DuViTCP_Stream->send(dispatcher.finishReply(linkStatus()))) {
        dropConnection(QStringLiteral("the reply could not be sent: ") + DuViTCP_Stream->errorString());
        return;
    }
    if (DuViTCP_Stream->unsent() > kMaxUnsent) {
        // Must come before dropConnection(), which destroys the stream. The limit itself is still
        // allowed: 1048576 unsent bytes keep the connection, one more closes it.
        DuViTCP_Stream->resetOnClose();
        dropConnection(QStringLiteral("the peer does not read its replies"));
    }
}

}  // namespace soltara::remote
