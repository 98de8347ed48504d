#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <QStringList>

#include "link/link_manager.h"

namespace soltara::link {

class DeviceLink;

/// The serial ports that count as the device's USB bridges, in the order they are tried.
class SerialPortList
{
public:
    virtual ~SerialPortList() = default;
    virtual QStringList ports() const = 0;
};

/// Ports of FTDI bridges (USB vendor id 0x0403), sorted by port name.
class FtdiPortList : public SerialPortList
{
public:
    QStringList ports() const override;
};

/// Exactly the given ports, e.g. the one named on the command line.
class FixedPortList : public SerialPortList
{
public:
    explicit FixedPortList(QStringList portPaths) : paths(std::move(portPaths)) {}
    QStringList ports() const override { return paths; }

private:
    QStringList paths;
};

/// The USB link manager: finds and opens the bridge, identifies the device, switches the line
/// speed and supervises the connection. Requests go through `DeviceLink::transact`.
class UsbLink : public LinkManager
{
public:
    UsbLink(DeviceLink& link, std::unique_ptr<SerialPortList> portList);
    ~UsbLink() override;

    /// Takes another list of bridges; the next pass scans it.
    void setPortList(std::unique_ptr<SerialPortList> ports);

    void FTDI_ComManagement() { advance(); }
    /// Closes the port: after a lost link, and on exit.
    void FTDI_CommError();
    int FTDI_GetRandomTimeToWaitForUSB();

    bool isOpen() const;
    /// The path of the open port, or empty.
    QString openPort() const;
    std::uint32_t currentSpeed() const;

private:
    void startPass() override;
    bool searchesDevices() const override { return true; }
    bool searchDevices() override;
    bool selectNextDevice() override;
    Opening open() override;
    bool enterAddressMode() override;
    QString serviceDisabledText() const override;
    std::optional<std::string> askIdentification() override;
    void identificationMissing() override;
    void identified(const QString& identification) override;
    void identificationWrong(const QString& identification) override;
    void prepareVersionCheck() override;
    bool showsVersion() const override { return true; }
    bool switchSpeed() override;
    void settleIntoUpdateOnly() override;
    bool keepDeviceOverRestart() override;
    int reopenAfterServiceLostMs() const override { return 300; }

    /// Asks at the line's speed and, when unanswered after a lost link, once more at the high speed.
    std::optional<std::string> probeIdentification(bool restarted);
    void closeDevice();
    QString scanText() const;
    void showAndLog(const QString& text);

    std::unique_ptr<SerialPortList> portList;
    QStringList devicePaths;
    std::uint32_t numDevs = 0;
    std::uint32_t CurrentDev = 0;
    std::uint32_t lowSpeed = 57600;
    std::uint32_t highSpeed = 1000000;
    std::mt19937 random;
};

}  // namespace soltara::link
