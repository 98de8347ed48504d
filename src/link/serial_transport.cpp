/*
 * Moves raw bytes over one QSerialPort and reports when the line has broken. Opening builds and
 * configures a local port and keeps it only on success, so a null port means closed. Writing and
 * reading share the lost flag: after the first hard error both refuse at once until the port is
 * opened again, while a time-out is cleared and leaves the line usable. Reading tells silence, an
 * empty array, from a broken line, no value.
 */
#include "link/serial_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFileInfo>
#include <QLoggingCategory>

#include <linux/serial.h>
#include <sys/ioctl.h>

#include "common/notifier.h"
#include "link/device_link.h"

Q_LOGGING_CATEGORY(lcSerial, "svc.link.serial")

namespace soltara::link {
namespace {

// The most one read takes; further bytes stay buffered for the next call.
constexpr qint64 kReadChunk = 10000;
// Long enough for a whole frame at the lowest speed to leave the driver's buffer.
constexpr int kWriteWaitMs = 100;

bool isPseudoTerminal(const QString& path)
{
    return QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

}  // namespace

SerialTransport::SerialTransport(Notifier& owner) : notifier(owner) {}

SerialTransport::~SerialTransport() = default;

bool SerialTransport::open(const QString& path, std::uint32_t speed)
{
    // The old port is released first, so reopening the same path does not collide with this
    // object's own handle.
    close();
    auto opened = std::make_unique<QSerialPort>();
    opened->setPortName(path);
    if (path.isEmpty() || !opened->open(QIODevice::ReadWrite)) {
        qCDebug(lcSerial) << "cannot open" << path << opened->errorString();
        return false;
    }
    opened->setBaudRate(static_cast<qint32>(speed));
    opened->setDataBits(QSerialPort::Data8);
    opened->setStopBits(QSerialPort::OneStop);
    opened->setParity(QSerialPort::NoParity);
    opened->setFlowControl(QSerialPort::NoFlowControl);
    // Bytes buffered before this point belong to no request of this connection.
    opened->clear(QSerialPort::AllDirections);
    port = std::move(opened);
    requestLowLatency();
    // Clears what the setup steps may have left in the error state, so that it is not taken for a
    // failure of the first transfer.
    port->clearError();
    lost = false;
    return true;
}

void SerialTransport::requestLowLatency()
{
    // The kernel's default for USB bridges holds received bytes back for several milliseconds.
    serial_struct settings{};
    const int fd = static_cast<int>(port->handle());
    if (::ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        // Only this flag is added to the settings just read, so the driver's other settings
        // survive. If either call fails, the port still works, just with the default latency.
        settings.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &settings) == 0) {
            return;
        }
    }
    if (!isPseudoTerminal(port->portName())) {
        notifier.DebugMsg(QStringLiteral("Low latency mode not available on %1: %2")
                              .arg(port->portName(), QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void SerialTransport::setSpeed(std::uint32_t speed)
{
    if (port) {
        port->setBaudRate(static_cast<qint32>(speed));
    }
}

std::uint32_t SerialTransport::speed() const
{
    return port ? static_cast<std::uint32_t>(port->baudRate()) : 0;
}

QString SerialTransport::portName() const { return port ? port->portName() : QString(); }

void SerialTransport::close()
{
    if (port) {
        port->clear(QSerialPort::AllDirections);
        port->close();
        port.reset();
    }
}

void SerialTransport::markLost(const QString& why)
{
    // Only the first cause is logged; later failures on the same broken port are mostly
    // consequences of it.
    if (!lost) {
        lost = true;
        notifier.DebugMsg(QStringLiteral("USB device lost: %1").arg(why));
    }
}

bool SerialTransport::write(std::string_view bytes, const QDeadlineTimer&)
{
    if (!port || lost) {
        return false;
    }
    const auto size = static_cast<qint64>(bytes.size());
    // A partly accepted frame would be useless to the device, so a short count is treated like an
    // error.
    if (port->write(bytes.data(), size) != size) {
        markLost(port->errorString());
        return false;
    }
    // Running out of time is no loss: the bytes are queued and may still leave, and the wait for
    // the answer shows whether they arrived. Any other error marks the port as lost.
    if (!port->waitForBytesWritten(kWriteWaitMs) && port->error() != QSerialPort::TimeoutError) {
        markLost(port->errorString());
    }
    port->clearError();
    return !lost;
}

std::optional<QByteArray> SerialTransport::read(const QDeadlineTimer& deadline)
{
    if (!port || lost) {
        return std::nullopt;
    }
    // Wakes as soon as bytes arrive; an arrival never uses up the budget.
    const auto remaining = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    // Bytes already buffered are returned even after the deadline; with nothing buffered and no
    // time left, the wait is skipped and the result is empty.
    if (port->bytesAvailable() <= 0 && remaining > 0 && !port->waitForReadyRead(remaining)) {
        const auto error = port->error();
        if (!port->isOpen() || (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)) {
            markLost(port->errorString());
            return std::nullopt;
        }
        port->clearError();
    }
    if (port->bytesAvailable() <= 0) {
        return QByteArray();
    }
    QByteArray bytes = port->read(kReadChunk);
    // Bytes were reported as available, so getting none means the port failed, not that the line
    // is silent.
    if (bytes.isEmpty()) {
        markLost(port->errorString());
        return std::nullopt;
    }
    return bytes;
}

int SerialTransport::answerBudgetMs(const WaitClass& waitClass) const
{
    // The class's budget counts polls of about 1 ms: that many milliseconds from the send.
    return static_cast<int>(waitClass.FTDI_QueryTimeout);
}

}  // namespace soltara::link
