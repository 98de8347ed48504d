#pragma once

#include <string>

namespace soltara::sim {

/// A non-blocking file descriptor with an output queue: writes what the kernel takes now and keeps
/// the rest for the next POLLOUT. Owns the descriptor.
class FdChannel
{
public:
    FdChannel() = default;
    explicit FdChannel(int fd) : fd_(fd) {}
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
    std::string pending_;
};

}  // namespace soltara::sim
