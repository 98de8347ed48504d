#pragma once

#include <chrono>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include "support/program_fixture.h"

namespace soltara::test {

/// A station on the program's remote command interface over a real loopback socket. It runs the
/// program's passes while it waits, so the program answers as it would a real station.
class RemoteStation
{
public:
    /// Connects to `port` (the remote interface's listening port); the program takes the connection
    /// in its next pass.
    RemoteStation(Program& program, quint16 port) : program_(program)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(socket_.waitForConnected(5000)) << socket_.errorString().toStdString();
    }
    /// Connects to the interface of `program`.
    explicit RemoteStation(Program& program)
        : RemoteStation(program, program.form->deviceServices().commandServer().listeningPort())
    {}

    /// Sends one request and runs passes until its reply is complete (CR LF), the program closed the
    /// connection, or 20 s passed; what came back.
    QByteArray ask(const QByteArray& request)
    {
        socket_.write(request);
        socket_.flush();
        return readWhile([](const QByteArray& reply) { return !reply.endsWith("\r\n"); });
    }

    /// Runs passes until the program closed the connection or 20 s passed; what it sent meanwhile.
    QByteArray readUntilClosed()
    {
        return readWhile([](const QByteArray&) { return true; });
    }

    QTcpSocket& socket() { return socket_; }

private:
    template <class Waiting>
    QByteArray readWhile(Waiting waiting)
    {
        QByteArray received;
        const QDeadlineTimer deadline(std::chrono::seconds(20));
        // The reply goes out in the pass after the one that took the request: the first passes run
        // back to back, later ones give the socket a moment.
        for (int turn = 0; waiting(received) && !deadline.hasExpired(); ++turn) {
            if (socket_.state() != QAbstractSocket::ConnectedState) {
                received += socket_.readAll();
                break;
            }
            program_.pass();
            if (socket_.bytesAvailable() > 0 || socket_.waitForReadyRead(turn < 2 ? 0 : 10)) {
                received += socket_.readAll();
            }
        }
        return received;
    }

    Program& program_;
    QTcpSocket socket_;
};

}  // namespace soltara::test
