#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QString>

#include "link/transport.h"

class QTcpSocket;

namespace soltara {
class Notifier;
}

namespace soltara::link {

/// A TCP connection to the device as a byte pipe. The connection is made by the event loop while
/// the link manager polls `connection()` once per pass.
class TcpTransport : public Transport
{
public:
    enum class Connection { None, Connecting, Connected, Failed, HostNotFound };

    explicit TcpTransport(Notifier& notifier);
    ~TcpTransport() override;

    /// Starts connecting; false when the attempt could not even start.
    bool connectTo(const QString& host, quint16 port);
    Connection connection() const;
    /// Drops whatever the device sent before the first request: it belongs to nobody.
    void discardPending();

    bool isOpen() const override { return socket != nullptr; }
    void close() override;
    bool write(std::string_view bytes, const QDeadlineTimer& deadline) override;
    std::optional<QByteArray> read(const QDeadlineTimer& deadline) override;
    int answerBudgetMs(const WaitClass& waitClass) const override;
    bool resendsUnanswered() const override { return false; }
    bool broadcastGoesUnanswered() const override { return false; }
    void noteTimeout() override;

private:
    bool connected() const;

    Notifier& notifier;
    std::unique_ptr<QTcpSocket> socket;
};

}  // namespace soltara::link
