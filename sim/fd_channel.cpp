/*
 * Moves bytes through a non-blocking descriptor without waiting. read() drains the input; send()
 * queues output in pending_ and flush() writes it, so what the kernel refuses stays queued for a
 * later flush(). One object owns the descriptor at a time: a move leaves the source with -1, which
 * close() skips.
 */
#include "sim/fd_channel.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace soltara::sim {

FdChannel::~FdChannel() { close(); }

FdChannel::FdChannel(FdChannel&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), socket_(other.socket_), pending_(std::move(other.pending_))
{}

FdChannel& FdChannel::operator=(FdChannel&& other) noexcept
{
    // Without this test a self-move would close its own descriptor.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        socket_ = other.socket_;
        pending_ = std::move(other.pending_);
    }
    return *this;
}

void FdChannel::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    pending_.clear();
}

FdChannel::ReadResult FdChannel::read(std::string& out)
{
    char buffer[4096];
    bool any = false;
    // Reads until the kernel has no more, so a blocking descriptor would hang here. If the peer
    // closes after sending data, this call reports Data and the next one Closed.
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return any ? ReadResult::Data : ReadResult::Nothing;
        }
        // 0: the peer closed; EIO: a pseudo-terminal whose other side hung up.
        return any ? ReadResult::Data : ReadResult::Closed;
    }
}

bool FdChannel::send(const std::string& bytes)
{
    pending_ += bytes;
    return flush();
}

bool FdChannel::flush()
{
    while (!pending_.empty()) {
        const ssize_t n = socket_ ? ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL)
                                  : ::write(fd_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full kernel buffer is no failure: the result is true with bytes still in pending_.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace soltara::sim
