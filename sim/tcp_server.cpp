/*
 * Opens a non-blocking listening socket and holds at most one accepted connection. After listen
 * has succeeded, acceptPending can be called at any time: it returns at once, and while a client
 * is open it leaves others waiting in the kernel's queue. close drops the client and the listening
 * socket together, and listen and the destructor both go through it.
 */
#include "sim/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace soltara::sim {

TcpServer::~TcpServer() { close(); }

bool TcpServer::listen(const QString& host, std::uint16_t port, QString* error)
{
    // A repeated listen would otherwise leak the old descriptor; it also ends the current
    // connection.
    close();
    const auto fail = [&](const QString& what) {
        if (error) {
            *error = QStringLiteral("%1 %2:%3: %4")
                         .arg(what, host)
                         .arg(port)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        // Comes after the message is built, since closing could overwrite errno.
        close();
        return false;
    };

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const QByteArray node = host.toUtf8();
    // An empty host passes null, which with AI_PASSIVE means all local addresses. Failures are
    // reported by the return value, not errno, hence the separate message.
    if (::getaddrinfo(node.isEmpty() ? nullptr : node.constData(), service.constData(), &hints, &found) !=
            0 ||
        !found) {
        if (error) {
            *error = QStringLiteral("cannot resolve %1").arg(host);
        }
        return false;
    }
    // Only the first address found is tried.
    listenFd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        ::freeaddrinfo(found);
        return fail(QStringLiteral("cannot create a socket for"));
    }
    // Lets a restarted device bind its port again while old connections are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const int bound = ::bind(listenFd_, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (bound != 0) {
        return fail(QStringLiteral("cannot bind"));
    }
    if (::listen(listenFd_, 4) != 0) {
        return fail(QStringLiteral("cannot listen on"));
    }
    // Asks for the port actually bound, which for port 0 is known only after bind.
    // sockaddr_storage has room for either address family.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                          : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return true;
}

void TcpServer::close()
{
    client_.close();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // port_ keeps its last value, so isListening, not port, tells whether the socket is open.
        listenFd_ = -1;
    }
}

bool TcpServer::acceptPending()
{
    if (listenFd_ < 0 || client_.isOpen()) {
        return false;
    }
    // On Linux the new socket does not inherit the non-blocking mode, so it is requested here. A
    // negative result is mostly just an empty queue.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Answers are small and latency matters more than packet count.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = FdChannel(fd, true);
    return true;
}

}  // namespace soltara::sim
