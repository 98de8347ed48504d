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
    explicit EthLink(DeviceLink& link);
    ~EthLink() override;

    void ETH_ComManagement() { advance(); }
    /// Closes the connection: after a lost link, and on exit.
    void ETH_CommError();

    bool hasConnection() const;

private:
    bool searchesDevices() const override { return false; }
    Opening open() override;
    Opening pollOpening() override;
    QString serviceDisabledText() const override;
    std::optional<std::string> askIdentification() override;
    void identificationMissing() override;
    void identified(const QString& identification) override;
    void identificationWrong(const QString& identification) override;
    int reopenAfterServiceLostMs() const override { return 500; }

    void dataLinkError();

    QDeadlineTimer connectDeadline;  ///< the end of the wait for the connection being made
};

}  // namespace soltara::link
