#pragma once

#include <string>

namespace soltara::sim {

/// A non-blocking file descriptor with an output queue: writes what the kernel takes now and keeps
/// the rest for the next POLLOUT. Owns the descriptor.
class FdChannel
{
public:
    FdChannel() = default;
    /// A socket is written with MSG_NOSIGNAL: a peer that went away must not raise SIGPIPE in the
    /// process that embeds the device.
    explicit FdChannel(int fd, bool socket = false) : fd_(fd), socket_(socket) {}
    ~FdChannel();
    FdChannel(const FdChannel&) = delete;
    FdChannel& operator=(const FdChannel&) = delete;
    FdChannel(FdChannel&& other) noexcept;
    FdChannel& operator=(FdChannel&& other) noexcept;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void close();

    enum class ReadResult { Data, Nothing, Closed };
    /// Appends what is available to `out`.
    ReadResult read(std::string& out);
    /// Queues and writes as much as possible; false when the other side is gone.
    bool send(const std::string& bytes);
    bool flush();
    bool hasPendingOutput() const { return !pending_.empty(); }

private:
    int fd_ = -1;
    bool socket_ = false;
    std::string pending_;
};

}  // namespace soltara::sim
