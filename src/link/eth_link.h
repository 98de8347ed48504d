#pragma once

#include <cstdint>
#include <optional>

#include <QDeadlineTimer>
#include <QString>

#include "link/link_manager.h"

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

/// The Ethernet link manager: connects to the device over TCP, identifies it and supervises the
/// connection. Requests go through `DeviceLink::transact`.
class EthLink : public LinkManager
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
    ~EthLink() override;

    void ETH_ComManagement();
    /// Closes the connection: after a lost link, and on exit.
    void ETH_CommError();

    bool hasConnection() const;
    std::uint32_t state() const { return stateConnection; }

private:
    void connect();
    void waitConnected();
    void identify();
    void checkVersion();
    void dataLinkError();

    std::uint32_t stateConnection = Connect;
    QDeadlineTimer connectDeadline;  ///< the end of the wait for the connection being made
};

}  // namespace soltara::link
