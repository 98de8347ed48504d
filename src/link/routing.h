#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QString>

#include "link/frame_codec.h"
#include "link/link_window.h"
#include "link/outcome.h"

namespace soltara {
class Notifier;
}

namespace soltara::link {

class UsbLink;
class EthLink;
class SerialPortList;

/// Time-out class of the transactions.
enum class STimeout { Normal = 0, Short = 1, Long = 2 };

/// The wait budget of one time-out class.
struct WaitClass
{
    std::uint32_t FTDI_QueryTimeout;  ///< USB: polls of about 1 ms per send
    std::uint32_t ETH_QueryTimeout;   ///< Ethernet: receive time-out in ms
};

/// One row per `STimeout` class.
class WaitClassTable
{
public:
    static constexpr std::size_t kClasses = static_cast<std::size_t>(STimeout::Long) + 1;

    WaitClass& operator[](STimeout timeoutClass) { return rows[static_cast<std::size_t>(timeoutClass)]; }
    const WaitClass& operator[](STimeout timeoutClass) const
    {
        return rows[static_cast<std::size_t>(timeoutClass)];
    }
    /// The row of a raw class value, or nothing for a value that names no class.
    std::optional<WaitClass> find(int timeoutClass) const;

private:
    std::array<WaitClass, kClasses> rows{{{300, 3000}, {100, 3000}, {10000, 32000}}};
};

/// Settings of the link: the command line's, and the wait classes.
struct LinkOptions
{
    bool DuViTCP_NoUSBDelay = false;  ///< shrink the USB waits to 1 ms
    bool QueryDummyBranchId = false;  ///< send one "?BI" before each USB identification
    QString programFileName;          ///< shown in `textBox_ApplicationArguments`
    QString fixedSerialPort;          ///< "/Port": use exactly this port instead of the bridge list
    WaitClassTable waitClasses;       ///< what `CommSetTimeout` selects from
};

/// The one door to the device: routes every request over the selected transport, owns the
/// connection flags, turns a failed transaction into a clean loss of connection, applies the
/// communication settings and runs the start-of-service sequence.
class DeviceLink
{
public:
    DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options);
    /// `serialPorts` replaces the search for USB bridges; null keeps the search.
    DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options,
               std::unique_ptr<SerialPortList> serialPorts);
    ~DeviceLink();

    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    /// Replaces the command-line settings; a fixed serial port replaces the bridge list.
    void applyOptions(LinkOptions options);

    /// One step of the selected transport's link manager; called once per service pass.
    void manageConnection();

    // Request routing. Queries return true on failure; on success the answer is in answer().
    // Sets return 0 success, 1 failure, 2 the device answered with an error code. Every request
    // goes to `ServiceSWAddress`, except a set to the broadcast address. Callers follow a failure
    // with `CommError`.
    [[nodiscard]] bool Service_Query(std::uint8_t address, std::string_view payload);
    [[nodiscard]] std::uint8_t Service_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] bool Control_Query(std::uint8_t address, std::string_view payload);
    [[nodiscard]] std::uint8_t Control_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] bool VEXA_Query(std::uint8_t address, std::string_view payload);
    [[nodiscard]] std::uint8_t VEXA_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] bool BL_Query(std::uint8_t address, std::string_view payload);

    // The same routing with a named result, for new code.
    /// On `Outcome::Ok` the answer is in answer().
    [[nodiscard]] Outcome query(Route route, std::string_view payload);
    [[nodiscard]] Outcome set(Route route, std::uint8_t address, std::string_view payload);

    /// After a request that did not succeed: a failed transaction ends the connection (`CommError`),
    /// while a refusal concerns that one request and keeps the link. True unless `outcome` is Ok.
    bool handleFailure(Outcome outcome);
    /// The device's error code, right after a request ended in `Outcome::DeviceError`.
    std::optional<std::uint8_t> refusalCode() const;

    /// The payload of the last answer (`USB_FrameData`), valid right after a successful query.
    const char* answer() const { return decoder.frameData(); }
    std::string_view answerPayload() const { return decoder.framePayload(); }

    /// Takes the class's row of the wait-class table; any other value only shows a message.
    void CommSetTimeout(int timeoutClass);
    void CommSetTimeout(STimeout timeoutClass) { CommSetTimeout(static_cast<int>(timeoutClass)); }
    void CommError();
    void ChangeServiceCommunication();
    void initialise_service();

    /// Sends the reset command; a failure is a communication error.
    bool ResetTheDevice();

    /// 1 with "/NoUSBDelay", else 2000 ms.
    int FTDI_GetTimeToWaitForUSB() const;

    // Program-wide link state, owned here.
    int ServiceSWAddress = 0;
    bool ConETH = false;
    bool FTDI_Connected = false;
    bool gbServiceComOK = false;
    bool gbBootloaderComOK = false;
    bool gbWrongVersionConnected = false;
    bool DuViTCP_ResetIsPending = false;
    std::uint32_t FTDI_NrOfTries = 3;
    std::uint32_t FTDI_QueryTimeout = 0;
    std::uint32_t ETH_QueryTimeout = 0;

    UsbLink& usb() { return *usbLink; }
    EthLink& eth() { return *ethLink; }
    const LinkOptions& options() const { return linkOptions; }
    LinkWindow& window() { return linkWindow; }
    Notifier& notifier() { return linkNotifier; }
    FrameDecoder& frameDecoder() { return decoder; }
    SequenceNumber& sequence() { return communicationSequenceNumber; }
    /// The host and optional port the Ethernet link connects to (`label_Ethernet_IP`).
    const QString& ethernetHost() const { return ethernetHostText; }

private:
    Outcome routeQuery(char start, std::string_view payload);
    Outcome routeSet(char start, std::uint8_t address, std::string_view payload);
    char startOf(Route route) const;

    LinkWindow& linkWindow;
    Notifier& linkNotifier;
    LinkOptions linkOptions;
    FrameDecoder decoder;
    SequenceNumber communicationSequenceNumber;
    QString ethernetHostText;
    std::unique_ptr<UsbLink> usbLink;
    std::unique_ptr<EthLink> ethLink;
};

}  // namespace soltara::link
