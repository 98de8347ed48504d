#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QStringList>

#include "link/outcome.h"
#include "link/reply_check.h"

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

/// The USB transport: finds and opens the bridge, identifies the device, switches the line
/// speed, supervises the connection and carries out queries and sets over it.
class UsbLink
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
    ~UsbLink();

    /// Takes another list of bridges; the next pass scans it.
    void setPortList(std::unique_ptr<SerialPortList> ports);

    void FTDI_ComManagement();
    /// True on failure.
    [[nodiscard]] bool FTDI_Query(char start, std::uint8_t address, std::string_view payload);
    /// 0 success, 1 failure, 2 the device answered with an error code.
    [[nodiscard]] std::uint8_t FTDI_Set(char start, std::uint8_t address, std::string_view payload);
    [[nodiscard]] Outcome query(char start, std::uint8_t address, std::string_view payload);
    [[nodiscard]] Outcome set(char start, std::uint8_t address, std::string_view payload);
    /// Writes one frame; returns its CRC. A failed write marks the device as lost.
    std::uint16_t FTDI_SendFrame(char start, std::uint8_t address, std::string_view payload,
                                 std::uint16_t sequenceNumber);
    /// Feeds received bytes to the frame decoder until one frame is complete or none is left.
    void FTDI_ReceiveFrame();
    void FTDI_CommError();
    int FTDI_GetRandomTimeToWaitForUSB();

    bool isOpen() const { return ftHandle != nullptr; }
    /// The path of the open port, or empty.
    QString openPort() const;
    std::int32_t state() const { return stateConnection; }
    std::uint32_t currentSpeed() const;

private:
    void readSpeeds();
    void openDevice();
    void identify();
    void checkVersion();
    void switchSpeed();
    void closeDevice();
    void configure(QSerialPort& port);
    void requestLowLatency(QSerialPort& port);
    /// Waits up to 1 ms for more bytes; false when the port is gone.
    /// Waits for bytes until `deadline`; false when the device is gone.
    bool pollWait(const QDeadlineTimer& deadline);
    /// The end of the wait for an answer to a request sent now.
    QDeadlineTimer answerDeadline() const;
    /// Receives until `take` accepts or refuses a reply, or the class's budget since the send has
    /// passed (nothing then); Failed when the device is gone.
    std::optional<Outcome> awaitReply(const std::function<ReplyVerdict()>& take);
    /// Reports a time-out; true when the attempts must stop (a requested reset is under way).
    bool giveUpAfterTimeout(const char* what);
    void markLost(const QString& why);
    QString scanText() const;

    DeviceLink& link;
    std::unique_ptr<SerialPortList> portList;
    std::unique_ptr<QSerialPort> ftHandle;
    QStringList devicePaths;
    std::int32_t stateConnection = ScanDevices;
    std::uint32_t numDevs = 0;
    std::uint32_t CurrentDev = 0;
    std::uint32_t lowSpeed = 57600;
    std::uint32_t highSpeed = 1000000;
    bool deviceLost = false;
    std::vector<char> RxBuffer;
    std::size_t uiRxBytes = 0;
    std::size_t i_rec_data = 0;
    std::mt19937 random;
};

}  // namespace soltara::link
