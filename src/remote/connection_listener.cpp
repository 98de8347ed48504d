#include "remote/connection_listener.h"

#include <sys/socket.h>
#include <unistd.h>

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

void ConnectionListener::incomingConnection(qintptr socketDescriptor)
{
    if (waiting.size() >= kMaxWaiting) {
        // A fresh connection's send buffer is empty, so the reply goes out without waiting; the
        // station reads it as the answer to its first request.
        const int socket = static_cast<int>(socketDescriptor);
        (void)::send(socket, kBusyReply, sizeof kBusyReply - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        ::close(socket);
        ++refused;
        return;
    }
    waiting.push_back(socketDescriptor);
}

}  // namespace soltara::remote
