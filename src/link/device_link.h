#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include "link/frame_codec.h"
#include "link/link_window.h"
#include "link/result.h"

namespace soltara {
class Notifier;
}

namespace soltara::link {

class LinkManager;
class UsbLink;
class EthLink;
class SerialPortList;
class SerialTransport;
class TcpTransport;
class Transport;
namespace testing {
class LinkTestAccess;
}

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

/// How far the connection has come. Both link managers move it; the program-wide flags are read
/// from it.
enum class LinkState {
    Disconnected,  ///< no device: searching, connecting, or the device was lost
    Connected,     ///< a transport is open: identifying the device, or setting its address
    WrongVersion,  ///< identified, with a firmware too old or too new for this program
    UpdateOnly,    ///< identified, with a firmware that is only good for an update
    Service,       ///< identified and compatible, or service communication disabled: service runs
};

/// One request as the routing hands it to `DeviceLink::transact`.
struct Request
{
    enum Expect {
        Answer,           ///< a query: the answer with the request's sequence number and address
        Acknowledgement,  ///< a set: the acknowledgement echoing sequence number, address and CRC
    };
    Expect expect = Answer;
    char start = kServiceStart;  ///< '%' service or '#' control request
    std::uint8_t address = 0;    ///< the device's address, or the broadcast address
    std::string_view payload;
    /// An identification probe: silence is reported to the caller, who tries another device or
    /// speed, and does not end the connection.
    bool probe = false;
};

/// The one door to the device: routes every request over the selected transport, owns the
/// connection flags, turns a failed transaction into a clean loss of connection, applies the
/// communication settings and runs the start-of-service sequence.
class DeviceLink : public QObject
{
    Q_OBJECT

public:
    DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options);
    /// `serialPorts` replaces the search for USB bridges; null keeps the search.
    DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options,
               std::unique_ptr<SerialPortList> serialPorts);
    ~DeviceLink();

    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    LinkState state() const { return linkState; }
    // The program-wide connection flags, read from the state.
    bool FTDI_Connected() const { return linkState != LinkState::Disconnected; }
    bool gbServiceComOK() const { return linkState == LinkState::Service; }
    bool gbBootloaderComOK() const
    {
        return linkState == LinkState::Service || linkState == LinkState::UpdateOnly;
    }
    /// Only the USB link reports a refused firmware version; over Ethernet the flag stays clear.
    bool gbWrongVersionConnected() const
    {
        return !conEth && (linkState == LinkState::WrongVersion || linkState == LinkState::UpdateOnly);
    }
    bool ConETH() const { return conEth; }
    int ServiceSWAddress() const { return serviceAddress; }
    /// Set by a requested reset until the device is identified again: the silence meanwhile is the
    /// restart, not a lost device.
    bool DuViTCP_ResetIsPending() const { return resetIsPending; }
    void markResetPending() { resetIsPending = true; }
    /// The wait budgets of the class `CommSetTimeout` selected last.
    std::uint32_t FTDI_QueryTimeout() const { return selectedWaitClass.FTDI_QueryTimeout; }
    std::uint32_t ETH_QueryTimeout() const { return selectedWaitClass.ETH_QueryTimeout; }

    /// Replaces the command-line settings; a fixed serial port replaces the bridge list.
    void applyOptions(LinkOptions options);

    /// One step of the selected transport's link manager; called once per service pass.
    void manageConnection();

    /// Sends one request over the selected transport and waits, until the budget of the selected
    /// wait class has passed since the send, for its answer or acknowledgement (an acknowledgement's
    /// payload is empty). A serial request left unanswered is sent again up to `FTDI_NrOfTries`
    /// times with the same sequence number. No answer ends the connection through `CommError`,
    /// unless the request is a probe; a refusal or a stray frame keeps it.
    [[nodiscard]] Result<std::string> transact(const Request& request);
    /// Sends one frame with the given sequence number and waits for nothing.
    void sendUnanswered(char start, std::uint8_t address, std::string_view payload,
                        std::uint16_t sequenceNumber);
    std::uint16_t nextSequenceNumber() { return communicationSequenceNumber.next(); }

    // Request routing. Queries go to `ServiceSWAddress`; a set too, unless it goes to the broadcast
    // address. VEXA and BL requests are control requests while service communication is disabled,
    // else service requests.
    [[nodiscard]] Result<std::string> Service_Query(std::string_view payload);
    [[nodiscard]] WriteResult Service_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] Result<std::string> Control_Query(std::string_view payload);
    [[nodiscard]] WriteResult Control_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] Result<std::string> VEXA_Query(std::string_view payload);
    [[nodiscard]] WriteResult VEXA_Set(std::uint8_t address, std::string_view payload);
    [[nodiscard]] Result<std::string> BL_Query(std::string_view payload);

    /// Takes the class's row of the wait-class table; any other value only shows a message.
    void CommSetTimeout(int timeoutClass);
    void CommSetTimeout(STimeout timeoutClass) { CommSetTimeout(static_cast<int>(timeoutClass)); }
    void CommError();
    void ChangeServiceCommunication();
    void initialise_service();

    /// Sends the reset command; any failure, a refusal too, ends the connection.
    WriteResult ResetTheDevice();

    /// 1 with "/NoUSBDelay", else 2000 ms.
    int FTDI_GetTimeToWaitForUSB() const;

    UsbLink& usb() { return *usbLink; }
    EthLink& eth() { return *ethLink; }
    SerialTransport& serial() { return *serialTransport; }
    TcpTransport& tcp() { return *tcpTransport; }
    const LinkOptions& options() const { return linkOptions; }
    LinkWindow& window() { return linkWindow; }
    Notifier& notifier() { return linkNotifier; }
    /// The sequence number of the last transaction.
    std::uint16_t lastSequenceNumber() const { return communicationSequenceNumber.current(); }
    /// Forgets bytes received but not yet decoded: after the transport was opened or closed.
    void dropReceived();
    /// The host and optional port the Ethernet link connects to (`label_Ethernet_IP`).
    const QString& ethernetHost() const { return ethernetHostText; }

signals:
    void stateChanged(soltara::link::LinkState state);

private:
    friend class LinkManager;
    friend class UsbLink;
    friend class EthLink;
    friend class testing::LinkTestAccess;

    enum class Wait { Replied, Refused, TimedOut, Broken };

    /// The one place the state changes; observers hear of every change.
    void enterState(LinkState next);

    Transport& transport();
    Result<std::string> route(Request::Expect expect, char start, std::uint8_t address,
                              std::string_view payload);
    /// Decodes received bytes and judges each frame until the reply comes or the deadline passes.
    Wait awaitReply(const Request& request, std::uint16_t sequenceNumber, std::uint16_t crc,
                    const QDeadlineTimer& deadline);
    /// Whether an attempt that timed out is the last one: a requested reset is under way.
    bool giveUpAfterTimeout(const char* what);
    /// The control start while service communication is disabled, else the service start.
    char vexaStart() const;
    std::uint8_t deviceAddress() const;
    /// Where a set goes: the broadcast address stays, any other goes to the device's address.
    std::uint8_t setTarget(std::uint8_t address) const;

    LinkState linkState = LinkState::Disconnected;
    int serviceAddress = 0;  ///< `ServiceSWAddress`
    bool conEth = false;     ///< `ConETH`
    bool resetIsPending = false;
    std::uint32_t attemptsPerRequest = 3;  ///< `FTDI_NrOfTries`
    WaitClass selectedWaitClass{0, 0};
    LinkWindow& linkWindow;
    Notifier& linkNotifier;
    LinkOptions linkOptions;
    FrameDecoder decoder;
    SequenceNumber communicationSequenceNumber;
    QString ethernetHostText;
    QByteArray received;         ///< bytes read but not yet decoded: a frame may follow the reply
    qsizetype receivedNext = 0;  ///< the next byte of `received` to decode
    std::unique_ptr<SerialTransport> serialTransport;
    std::unique_ptr<TcpTransport> tcpTransport;
    std::unique_ptr<UsbLink> usbLink;
    std::unique_ptr<EthLink> ethLink;
};

}  // namespace soltara::link
