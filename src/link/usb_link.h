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
    enum State : std::int32_t {
        ScanDevices = -10,
        NextDevice = -9,
        OpenDevice = 0,
        Identify = 1,
        CheckVersion = 2,
        ServiceConnected = 3,
        UpdateOnly = 10,
        SetAddressMode = 20,
    };

    UsbLink(DeviceLink& link, std::unique_ptr<SerialPortList> portList);
    ~UsbLink() override;

    /// Takes another list of bridges; the next pass scans it.
    void setPortList(std::unique_ptr<SerialPortList> ports);

    void FTDI_ComManagement();
    /// Closes the port: after a lost link, and on exit.
    void FTDI_CommError();
    int FTDI_GetRandomTimeToWaitForUSB();

    bool isOpen() const;
    /// The path of the open port, or empty.
    QString openPort() const;
    std::int32_t state() const { return stateConnection; }
    std::uint32_t currentSpeed() const;

private:
    void readSpeeds();
    void openDevice();
    void identify();
    /// Asks for the identification at the line's speed and, when unanswered after a lost link, once
    /// more at the high speed; the answer, or nothing.
    std::optional<std::string> askIdentification(bool restarted);
    void checkVersion();
    void switchSpeed();
    void closeDevice();
    QString scanText() const;

    std::unique_ptr<SerialPortList> portList;
    QStringList devicePaths;
    std::int32_t stateConnection = ScanDevices;
    std::uint32_t numDevs = 0;
    std::uint32_t CurrentDev = 0;
    std::uint32_t lowSpeed = 57600;
    std::uint32_t highSpeed = 1000000;
    std::mt19937 random;
};

}  // namespace soltara::link
