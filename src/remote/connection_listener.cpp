#include "remote/connection_listener.h"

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
        ::close(static_cast<int>(socketDescriptor));
        return;
    }
    waiting.push_back(socketDescriptor);
}

}  // namespace soltara::remote
