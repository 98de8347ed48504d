#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QSerialPort>
#include <QString>

#include "link/transport.h"

namespace soltara {
class Notifier;
}

namespace soltara::link {

/// The USB-to-serial bridge as a byte pipe: opens a port at a line speed with low latency, switches
/// the speed, and reads and writes with deadlines.
class SerialTransport : public Transport
{
public:
    explicit SerialTransport(Notifier& notifier);
    ~SerialTransport() override;

    /// Opens `path` at `speed`, 8N1 without flow control; false (with the reason for the developer
    /// log) when the port cannot be opened.
    bool open(const QString& path, std::uint32_t speed);
    void setSpeed(std::uint32_t speed);
    /// The line speed of the open port, or 0.
    std::uint32_t speed() const;
    /// The name of the open port, or empty.
    QString portName() const;

    bool isOpen() const override { return port != nullptr; }
    void close() override;
    bool write(std::string_view bytes, const QDeadlineTimer& deadline) override;
    std::optional<QByteArray> read(const QDeadlineTimer& deadline) override;
    int answerBudgetMs(const WaitClass& waitClass) const override;
    bool resendsUnanswered() const override { return true; }
    bool broadcastGoesUnanswered() const override { return true; }

private:
    void requestLowLatency();
    void markLost(const QString& why);

    Notifier& notifier;
    std::unique_ptr<QSerialPort> port;
    bool lost = false;
};

}  // namespace soltara::link
