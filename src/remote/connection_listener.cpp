#include "remote/connection_listener.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "feature/command_dispatcher.h"

namespace soltara::remote {

ConnectionListener::~ConnectionListener()
{
    for (const qintptr descriptor : waiting) {
        ::close(static_cast<int>(descriptor));
    }
}

std::optional<qintptr> ConnectionListener::takeConnection()
{
    if (waiting.empty()) {
        return std::nullopt;
    }
    const qintptr descriptor = waiting.front();
    waiting.pop_front();
    return descriptor;
}

void ConnectionListener::dropClosed()
{
    std::erase_if(waiting, [](qintptr descriptor) {
        char byte = 0;
        const auto socket = static_cast<int>(descriptor);
        // A request already sent keeps its station waiting, even one that closed its side after it.
        const ssize_t count = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (count > 0 || (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) {
            return false;
        }
        ::close(socket);
        return true;
    });
}

void ConnectionListener::incomingConnection(qintptr socketDescriptor)
{
    if (waiting.size() >= kMaxWaiting) {
        // Stations that gave up waiting make room before a new one is turned away.
        dropClosed();
    }
    if (waiting.size() >= kMaxWaiting) {
        // A fresh connection's send buffer is empty, so the reply goes out without waiting; the
        // station reads it as the answer to its first request.
        static const QByteArray busy =
            (QLatin1Char('>') + feature::reply::busy() + QLatin1String("\r\n")).toLatin1();
        const int socket = static_cast<int>(socketDescriptor);
        (void)::send(socket, busy.constData(), static_cast<std::size_t>(busy.size()),
                     MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(socket);
        ++refused;
        return;
    }
    waiting.push_back(socketDescriptor);
}

}  // namespace soltara::remote
