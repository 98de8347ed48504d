/*
 * Drives one connected TCP socket without blocking and turns the results of recv and send into
 * data, nothing yet, end or failure. What send cannot hand over stays in outgoing, so the owner
 * has to call flush again while unsent() is above zero. A failed call leaves its text for
 * errorString().
 */
#include "remote/station_connection.h"

#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace soltara::remote {
namespace {

bool wouldWait(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }

}  // namespace

StationConnection::StationConnection(qintptr socketDescriptor) : socket(static_cast<int>(socketDescriptor))
{
    // MSG_DONTWAIT already keeps every call from waiting; this also covers calls made without it.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags >= 0) {
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    }
}

StationConnection::~StationConnection() { ::close(socket); }

// With 60, 10 and 3 the bound for unacknowledged data is (60 + 10 * 3) * 1000 = 90000 ms. The
// options are set one after another, so a refusal leaves the earlier ones in force.
bool StationConnection::keepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    const int on = 1;
    // Probes stop while sent data waits for its acknowledgement; the same bound then applies to it.
    const int unacknowledgedMs = (idleSeconds + intervalSeconds * probes) * 1000;
    const struct
    {
        int level;
        int option;
        const int& value;
    } options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, on},
        {IPPROTO_TCP, TCP_KEEPIDLE, idleSeconds},
        {IPPROTO_TCP, TCP_KEEPINTVL, intervalSeconds},
        {IPPROTO_TCP, TCP_KEEPCNT, probes},
        {IPPROTO_TCP, TCP_USER_TIMEOUT, unacknowledgedMs},
    };
    for (const auto& o : options) {
        if (::setsockopt(socket, o.level, o.option, &o.value, sizeof o.value) != 0) {
            error = qt_error_string(errno);
            return false;
        }
    }
    return true;
}

StationConnection::Received StationConnection::receive(QByteArray& bytes, qint64 maxBytes)
{
    // maxBytes must be above zero: a recv of length 0 returns 0, which would read as Ended below.
    bytes.resize(maxBytes);
    const ssize_t count = ::recv(socket, bytes.data(), static_cast<size_t>(maxBytes), MSG_DONTWAIT);
    if (count > 0) {
        bytes.resize(count);
        return Received::Data;
    }
    bytes.clear();
    if (count == 0) {
        return Received::Ended;
    }
    if (wouldWait(errno)) {
        return Received::Nothing;
    }
    error = qt_error_string(errno);
    return Received::Failed;
}

bool StationConnection::send(const QByteArray& bytes)
{
    outgoing += bytes;
    return flush();
}

bool StationConnection::flush()
{
    while (!outgoing.isEmpty()) {
        // MSG_NOSIGNAL: a peer gone away must give an error here, not SIGPIPE for the process.
        const ssize_t count = ::send(socket, outgoing.constData(), static_cast<size_t>(outgoing.size()),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0) {
            // A full send buffer is no failure: the rest stays queued for a later flush.
            if (wouldWait(errno)) {
                return true;
            }
            error = qt_error_string(errno);
            return false;
        }
        // The kernel may take only a part: with 400 of 1000 bytes taken, the other 600 move to the
        // front for the next round.
        outgoing.remove(0, count);
    }
    return true;
}

// The zero linger time acts only at the close in the destructor; until then the socket stays open.
void StationConnection::resetOnClose()
{
    outgoing.clear();
    const linger immediately{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
}

}  // namespace soltara::remote
