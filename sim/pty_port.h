#pragma once

#include <QString>
#include <cstdint>

#include "sim/fd_channel.h"

namespace soltara::sim {

/// The device's serial side: a pseudo-terminal in raw mode with a stable symlink to its slave, so
/// that a serial-port program opens the link path as it would open /dev/ttyUSB0. Closing the master
/// is what the program sees as an unplugged USB cable; opening a new one is the replug.
class PtyPort
{
public:
    explicit PtyPort(QString linkPath) : linkPath_(std::move(linkPath)) {}
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    /// Opens a new pseudo-terminal and points the symlink at it.
    bool open(QString* error);
    /// Hangs up and removes the symlink.
    void close();

    bool isOpen() const { return master_.isOpen(); }
    FdChannel& master() { return master_; }
    const QString& linkPath() const { return linkPath_; }
    const QString& slavePath() const { return slavePath_; }

    /// Bytes the device sent that the program has not read yet.
    int unreadBytes() const;

    /// Sets the terminal's speed, as the program would set it on its side.
    void setLineSpeed(std::uint32_t baud);
    /// The speed the program has set on its side (a pseudo-terminal only remembers it); 0 when closed.
    std::uint32_t lineSpeed() const;

private:
    QString linkPath_;
    QString slavePath_;
    FdChannel master_;
    int slaveHold_ = -1;  ///< our own slave descriptor: without it the master reads EIO whenever no program
                          ///< has the port open
};

}  // namespace soltara::sim
