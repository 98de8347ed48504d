#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include "link/outcome.h"
#include "link/reply_check.h"

class QTcpSocket;

namespace soltara::link {

class DeviceLink;

constexpr quint16 kDevicePort = 50000;

struct HostAndPort
{
    QString host;
    quint16 port = kDevicePort;
};

/// Splits "host", "host:port" (exactly one colon) or "[v6address]:port"; a bare IPv6 address
/// carries no port. Nothing for an empty host or a port that is not 1..65535.
std::optional<HostAndPort> splitHostAndPort(const QString& text);

/// The Ethernet transport: connects to the device over TCP, identifies it and carries out
/// queries and sets, one send each, waiting for the matching reply until the class's time limit.
class EthLink
{
public:
    enum State : std::uint32_t {
        Connect = 0,
        WaitConnected = 1,
        Identify = 2,
        CheckVersion = 3,
        ServiceConnected = 5,
        UpdateOnly = 10,
    };

    explicit EthLink(DeviceLink& link);
    ~EthLink();

    void ETH_ComManagement();
    /// True on failure.
    [[nodiscard]] bool ETH_Query(char start, std::uint8_t address, std::string_view payload);
    /// 0 success, 1 failure, 2 the device answered with an error code.
    [[nodiscard]] std::uint8_t ETH_Set(char start, std::uint8_t address, std::string_view payload);
    [[nodiscard]] Outcome query(char start, std::uint8_t address, std::string_view payload);
    [[nodiscard]] Outcome set(char start, std::uint8_t address, std::string_view payload);
    std::uint16_t ETH_SendFrame(char start, std::uint8_t address, std::string_view payload,
                                std::uint16_t sequenceNumber);
    /// Reads until one frame is complete, at most until the receive time-out since the send. False
    /// (after `CommError`) when none came in time or the connection broke.
    bool ETH_ReceiveFrame();
    /// Receives frames and judges each with `take` until the reply comes or the time is up; a stale or
    /// repeated frame is skipped.
    Outcome awaitReply(const std::function<ReplyVerdict()>& take, const char* timeoutText);
    void ETH_CommError();

    bool hasConnection() const { return ETHCom != nullptr; }
    std::uint32_t state() const { return stateConnection; }

private:
    void connect();
    void waitConnected();
    void identify();
    void checkVersion();
    void dataLinkError();
    /// Feeds held bytes to the frame decoder; true when one completed a frame.
    bool feedHeld();

    DeviceLink& link;
    std::unique_ptr<QTcpSocket> ETHCom;
    std::uint32_t stateConnection = Connect;
    QDeadlineTimer connectDeadline;  ///< the end of the wait for the connection being made
    QDeadlineTimer answerDeadline;   ///< the end of the wait for the answer to the last request sent
    QByteArray held;                 ///< bytes read but not yet decoded: a frame may follow the reply
    qsizetype heldNext = 0;          ///< the next byte of `held` to decode
};

}  // namespace soltara::link
