#include "sim/pty_port.h"

// The kernel's termios2 rather than <termios.h>: it carries the speed as a number, also for speeds
// without a B constant that a serial-port library may set.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace soltara::sim {
namespace {

struct SpeedCode
{
    std::uint32_t baud;
    tcflag_t code;
};

// Speeds with a B constant are set with it, so that a program reading them through <termios.h>
// sees the usual code; others as BOTHER.
constexpr SpeedCode kSpeeds[] = {
    {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
    {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {921600, B921600},
    {1000000, B1000000}, {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
};

}  // namespace

PtyPort::~PtyPort() { close(); }

bool PtyPort::open(QString* error)
{
    close();
    const auto fail = [&](const QString& what) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        }
        close();
        return false;
    };

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    }
    master_ = FdChannel(master);
    char name[PATH_MAX];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    }
    slavePath_ = QString::fromLocal8Bit(name);
    slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold_ < 0) {
        return fail(QStringLiteral("cannot open %1").arg(slavePath_));
    }
    // Raw, as cfmakeraw() makes it: no byte is translated (CR stays CR), nothing is echoed.
    termios2 settings{};
    ::ioctl(slaveHold_, TCGETS2, &settings);
    settings.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::ioctl(slaveHold_, TCSETS2, &settings);

    // Replace the link atomically, and never a file that is not a link of ours.
    const QByteArray link = QFile::encodeName(linkPath_);
    struct stat existing
    {
    };
    if (::lstat(link.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        errno = EEXIST;
        return fail(QStringLiteral("%1 exists and is not a symlink").arg(linkPath_));
    }
    const QByteArray temporary = link + ".new";
    ::unlink(temporary.constData());
    if (::symlink(name, temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.constData()) != 0) {
        ::unlink(temporary.constData());
        return fail(QStringLiteral("cannot create the link %1").arg(linkPath_));
    }
    return true;
}

void PtyPort::close()
{
    if (master_.isOpen()) {
        const QByteArray link = QFile::encodeName(linkPath_);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length > 0 && QString::fromLocal8Bit(target, static_cast<qsizetype>(length)) == slavePath_) {
            ::unlink(link.constData());
        }
    }
    master_.close();
    if (slaveHold_ >= 0) {
        ::close(slaveHold_);
        slaveHold_ = -1;
    }
}

int PtyPort::unreadBytes() const
{
    int count = 0;
    if (slaveHold_ < 0 || ::ioctl(slaveHold_, FIONREAD, &count) != 0) {
        return 0;
    }
    return count;
}

void PtyPort::setLineSpeed(std::uint32_t baud)
{
    termios2 settings{};
    if (slaveHold_ < 0 || baud == 0 || ::ioctl(slaveHold_, TCGETS2, &settings) != 0) {
        return;
    }
    tcflag_t code = BOTHER;
    for (const SpeedCode& speed : kSpeeds) {
        if (speed.baud == baud) {
            code = speed.code;
        }
    }
    settings.c_cflag = (settings.c_cflag & ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT))) | code;
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    ::ioctl(slaveHold_, TCSETS2, &settings);
}

std::uint32_t PtyPort::lineSpeed() const
{
    // The master reports the terminal's settings, which the program sets through the slave.
    termios2 settings{};
    if (!master_.isOpen() || ::ioctl(master_.fd(), TCGETS2, &settings) != 0) {
        return 0;
    }
    return settings.c_ospeed;
}

}  // namespace soltara::sim
