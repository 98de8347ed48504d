/*
 * Carries requests to the device over serial or TCP and pairs them with their replies. The query
 * and set methods go through `route` to `transact`, which numbers and frames the request, writes
 * it, lets `awaitReply` decode what comes back and resends after a timeout where the transport
 * allows it. A refusal goes back to the caller and leaves the link up; silence or a broken
 * transport ends in `CommError`, which disconnects. `conEth` picks the transport and changes in
 * `ChangeServiceCommunication`, so that method closes the old side first.
 */
#include "link/device_link.h"

#include <algorithm>

#include <QFileInfo>
#include <QThread>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/eth_link.h"
#include "link/reply_check.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/usb_link.h"

namespace soltara::link {
namespace {

std::unique_ptr<SerialPortList> defaultPortList(const LinkOptions& options)
{
    if (!options.fixedSerialPort.isEmpty()) {
        return std::make_unique<FixedPortList>(QStringList{options.fixedSerialPort});
    }
    return std::make_unique<FtdiPortList>();
}

}  // namespace

std::optional<WaitClass> WaitClassTable::find(int timeoutClass) const
{
    // A class outside the table gives nothing, which `CommSetTimeout` reports instead of indexing
    // past the rows.
    if (timeoutClass < 0 || static_cast<std::size_t>(timeoutClass) >= kClasses) {
        return std::nullopt;
    }
    return rows[static_cast<std::size_t>(timeoutClass)];
}

// `options` is copied, not moved, because `defaultPortList` reads it in the same call and the
// order of arguments is not fixed.
DeviceLink::DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options)
    : DeviceLink(window, notifier, options, defaultPortList(options))
{}

// A null `serialPorts` selects the default list. That fallback reads `linkOptions`, since
// `options` is moved from, so the member must be initialised before `usbLink`.
DeviceLink::DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options,
                       std::unique_ptr<SerialPortList> serialPorts)
    : linkWindow(window),
      linkNotifier(notifier),
      linkOptions(std::move(options)),
      communicationSequenceNumber(SequenceNumber::randomStart()),
      serialTransport(std::make_unique<SerialTransport>(notifier)),
      tcpTransport(std::make_unique<TcpTransport>(notifier)),
      usbLink(std::make_unique<UsbLink>(*this,
                                        serialPorts ? std::move(serialPorts) : defaultPortList(linkOptions))),
      ethLink(std::make_unique<EthLink>(*this))
{}

DeviceLink::~DeviceLink() = default;

void DeviceLink::applyOptions(LinkOptions options)
{
    linkOptions = std::move(options);
    // Without a fixed port the list in use stays, including one handed to the constructor.
    if (!linkOptions.fixedSerialPort.isEmpty()) {
        usbLink->setPortList(defaultPortList(linkOptions));
    }
}

void DeviceLink::manageConnection()
{
    if (conEth) {
        ethLink->ETH_ComManagement();
    } else {
        usbLink->FTDI_ComManagement();
    }
}

// Chosen anew on each call; a reference kept across a change of `conEth` still points at the
// former transport.
Transport& DeviceLink::transport()
{
    return conEth ? static_cast<Transport&>(*tcpTransport) : static_cast<Transport&>(*serialTransport);
}

void DeviceLink::dropReceived()
{
    // Buffer and read position belong together: a position left behind would skip the start of the
    // next bytes.
    received.clear();
    receivedNext = 0;
}

void DeviceLink::sendUnanswered(char start, std::uint8_t address, std::string_view payload,
                                std::uint16_t sequenceNumber)
{
    const auto frame = buildRequestFrame(start, address, payload, sequenceNumber);
    if (!frame) {
        linkNotifier.DebugMsg(QStringLiteral("Request too long: %1 characters").arg(payload.size()));
        return;
    }
    auto& bytes = transport();
    (void)bytes.write(frame->bytes, QDeadlineTimer(bytes.answerBudgetMs(selectedWaitClass)));
}

DeviceLink::Wait DeviceLink::awaitReply(const Request& request, std::uint16_t sequenceNumber,
                                        std::uint16_t crc, const QDeadlineTimer& deadline)
{
    // A late answer to an earlier request, or a frame sent twice, can come first: it is logged and
    // skipped, and the wait for the reply goes on until the time limit.
    auto& bytes = transport();
    while (true) {
        // The loop leaves as soon as a reply is judged, so bytes behind it stay buffered and the
        // next wait decodes them first, unless `dropReceived` clears them.
        while (receivedNext < received.size()) {
            if (decoder.decode_data_frame(static_cast<std::uint8_t>(received[receivedNext++])) != 1) {
                continue;
            }
            const auto verdict =
                request.expect == Request::Answer
                    ? takeQueryAnswer(decoder, sequenceNumber, request.address, linkNotifier)
                    : takeSetReply(decoder, sequenceNumber, request.address, crc, linkNotifier);
            if (verdict != ReplyVerdict::None) {
                return verdict == ReplyVerdict::Accepted ? Wait::Replied : Wait::Refused;
            }
        }
        dropReceived();
        // Checked only once the buffered bytes are decoded, so a reply that has already arrived
        // counts even when the time is up.
        if (deadline.hasExpired()) {
            return Wait::TimedOut;
        }
        auto more = bytes.read(deadline);
        // Only a failed read is a broken transport; an empty one goes round again until the
        // deadline.
        if (!more) {
            return Wait::Broken;
        }
        received = std::move(*more);
    }
}

bool DeviceLink::giveUpAfterTimeout(const char* what)
{
    linkNotifier.DebugMsg(QLatin1String(what));
    // While a reset is pending the device is expected to be silent, so the remaining attempts are
    // dropped after the first timeout.
    if (resetIsPending && transport().resendsUnanswered()) {
        linkNotifier.DebugMsg(QStringLiteral("Reset Requested exit!"));
        return true;
    }
    return false;
}

Result<std::string> DeviceLink::transact(const Request& request)
{
    if (!FTDI_Connected()) {
        return Failure::NoAnswer;
    }
    // One number serves all attempts. The same frame is resent, so a late answer to the first
    // attempt still matches during the second.
    const std::uint16_t sequenceNumber = communicationSequenceNumber.next();
    const auto frame = buildRequestFrame(request.start, request.address, request.payload, sequenceNumber);
    if (!frame) {
        // Nothing is sent, so nothing can answer: as before, the request ends as unanswered.
        linkNotifier.DebugMsg(QStringLiteral("Request too long: %1 characters").arg(request.payload.size()));
        if (!request.probe) {
            CommError();
        }
        return Failure::NoAnswer;
    }
    auto& bytes = transport();
    // With `attemptsPerRequest` at 3, a resending transport writes up to three times and another
    // one once.
    const std::uint32_t attempts = bytes.resendsUnanswered() ? attemptsPerRequest : 1;
    Wait wait = Wait::TimedOut;
    for (std::uint32_t attempt = 0; attempt < attempts; ++attempt) {
        // Each attempt gets a new deadline, shared by its write and its wait: three attempts of
        // 200 ms can block for about 600 ms.
        const QDeadlineTimer deadline(bytes.answerBudgetMs(selectedWaitClass), Qt::PreciseTimer);
        if (!bytes.write(frame->bytes, deadline)) {
            wait = Wait::Broken;
            break;
        }
        // The pause grows with the payload: 20 characters wait 2 * 20 + 10 = 50 ms. The empty text
        // returned counts as success, although no device has confirmed anything.
        if (request.address == kBroadcastAddress && bytes.broadcastGoesUnanswered()) {
            // Nobody acknowledges a broadcast; give the devices time to take it.
            QThread::msleep(static_cast<unsigned long>(2 * request.payload.size() + 10));
            return std::string();
        }
        wait = awaitReply(request, sequenceNumber, frame->crc, deadline);
        // Only a timeout leads to another attempt; a reply, a refusal or a broken transport
        // settles the request.
        if (wait != Wait::TimedOut) {
            break;
        }
        bytes.noteTimeout();
        if (giveUpAfterTimeout(request.expect == Request::Answer ? "Query Timeout!" : "Set Timeout!")) {
            break;
        }
    }
    switch (wait) {
        case Wait::Replied:
            // Copied out, because the next request reuses the decoder. An acknowledgement yields
            // an empty text.
            return std::string(decoder.framePayload().data(),
                               request.expect == Request::Answer ? decoder.framePayload().size() : 0);
        case Wait::Refused: {
            // The code is the two hex digits after the first character, so "x1F" gives 31. When
            // they cannot be read, the refusal is still reported, without a code.
            const auto code = strictHexField(decoder.framePayload(), 1, 2);
            return Failure{Failure::Refused,
                           code ? std::optional(static_cast<std::uint8_t>(*code)) : std::nullopt};
        }
        case Wait::TimedOut:
        case Wait::Broken:
            break;
    }
    // A probe may go unanswered without taking the link down; requests from `route` are not
    // probes.
    if (!request.probe) {
        CommError();
    }
    return Failure::NoAnswer;
}

Result<std::string> DeviceLink::route(Request::Expect expect, char start, std::uint8_t address,
                                      std::string_view payload)
{
    return transact(Request{expect, start, address, payload, false});
}

char DeviceLink::vexaStart() const
{
    // With service communication disabled only control requests reach the device.
    return linkWindow.settings().serviceCommunicationDisabled ? kControlStart : kServiceStart;
}

namespace {

WriteResult written(const Result<std::string>& result)
{
    return result ? WriteResult(Done{}) : WriteResult(result.failure());
}

}  // namespace

Result<std::string> DeviceLink::Service_Query(std::string_view payload)
{
    return route(Request::Answer, kServiceStart, deviceAddress(), payload);
}

WriteResult DeviceLink::Service_Set(std::uint8_t address, std::string_view payload)
{
    return written(route(Request::Acknowledgement, kServiceStart, setTarget(address), payload));
}

Result<std::string> DeviceLink::Control_Query(std::string_view payload)
{
    return route(Request::Answer, kControlStart, deviceAddress(), payload);
}

WriteResult DeviceLink::Control_Set(std::uint8_t address, std::string_view payload)
{
    return written(route(Request::Acknowledgement, kControlStart, setTarget(address), payload));
}

Result<std::string> DeviceLink::VEXA_Query(std::string_view payload)
{
    return route(Request::Answer, vexaStart(), deviceAddress(), payload);
}

WriteResult DeviceLink::VEXA_Set(std::uint8_t address, std::string_view payload)
{
    return written(route(Request::Acknowledgement, vexaStart(), setTarget(address), payload));
}

// Also follows `vexaStart`, so with service communication disabled these queries go out as control
// requests.
Result<std::string> DeviceLink::BL_Query(std::string_view payload)
{
    return route(Request::Answer, vexaStart(), deviceAddress(), payload);
}

// The cast loses nothing from an address set by `ChangeServiceCommunication`, which keeps it
// within 0..255.
std::uint8_t DeviceLink::deviceAddress() const { return static_cast<std::uint8_t>(serviceAddress); }

// Callers can choose only between broadcast and the configured device: with `serviceAddress` 7, a
// non-broadcast 3 still goes to 7.
std::uint8_t DeviceLink::setTarget(std::uint8_t address) const
{
    return address == kBroadcastAddress ? kBroadcastAddress : deviceAddress();
}

void DeviceLink::enterState(LinkState next)
{
    if (next == linkState) {
        return;
    }
    // Stored before the signal, so a slot that asks for the state sees the new one. Entering the
    // current state again signals nothing.
    linkState = next;
    emit stateChanged(next);
}

void DeviceLink::CommSetTimeout(int timeoutClass)
{
    // An unknown class is reported and leaves the previous selection in force.
    const auto row = linkOptions.waitClasses.find(timeoutClass);
    if (!row) {
        linkNotifier.showMessage(QStringLiteral("ZUR Azuridi Rovoridi"),
                                 QStringLiteral("CommSetTimeout: unexpected case!"), MessageIcon::Error);
        return;
    }
    selectedWaitClass = *row;
}

// The pass interval requested after a communication error; the option shortens it from 2000 to 1.
int DeviceLink::FTDI_GetTimeToWaitForUSB() const { return linkOptions.DuViTCP_NoUSBDelay ? 1 : 2000; }

void DeviceLink::CommError()
{
    if (!FTDI_Connected()) {
        return;
    }
    // Done for a pending reset as well, which skips only the status, the indicator and the closing
    // of the transport below.
    enterState(LinkState::Disconnected);
    linkWindow.ResetGraphicalElementsUponComError();
    if (resetIsPending) {
        // The silence is the device restarting on request: keep the transport, reconnect quietly.
        return;
    }
    linkWindow.setStatus(QStringLiteral("Communication error with Device"));
    linkWindow.setIndicator(Indicator::Red);
    if (conEth) {
        ethLink->ETH_CommError();
    } else {
        usbLink->FTDI_CommError();
    }
    linkWindow.requestPassInterval(FTDI_GetTimeToWaitForUSB());
    linkWindow.setPassesRunning(true);
}

// Applies the connection settings. Passes are stopped first and started again near the end, so
// none is scheduled between the old and the new settings.
void DeviceLink::ChangeServiceCommunication()
{
    linkWindow.setPassesRunning(false);

    bool ok = false;
    const int address = linkWindow.settings().deviceAddress.trimmed().toInt(&ok);
    // Text that is no number gives 0, and numbers are clamped: "300" becomes 255 and "-5" becomes
    // 0.
    serviceAddress = ok ? std::clamp(address, 0, 255) : 0;

    enterState(LinkState::Disconnected);
    linkWindow.setIndicator(Indicator::Red);

    // `conEth` still names the old connection here. Moved below its assignment, this would look
    // for the open connection on the wrong side.
    if (conEth && ethLink->hasConnection()) {
        ethLink->ETH_CommError();
    } else if (usbLink->isOpen()) {
        usbLink->FTDI_CommError();
    }

    linkWindow.requestPassInterval(500);
    linkWindow.showDeviceAddress(serviceAddress);

    const QString connection = linkWindow.settings().connection;
    linkWindow.showConnection(connection);
    // Any text other than exactly "Ethernet" selects USB.
    conEth = connection == QLatin1String("Ethernet");

    ethernetHostText = linkWindow.settings().ethernetHost;
    linkWindow.showEthernetHost(ethernetHostText);

    // Builds the command line matching these settings, such as "app.exe /IP host1 /DevAddr 7";
    // address 0 is left out.
    QString arguments = QFileInfo(linkOptions.programFileName).fileName();
    if (conEth) {
        arguments += QStringLiteral(" /IP ") + ethernetHostText;
    }
    if (serviceAddress != 0) {
        arguments += QStringLiteral(" /DevAddr ") + QString::number(serviceAddress);
    }
    linkWindow.showApplicationArguments(arguments);

    linkWindow.setPassesRunning(true);
    linkWindow.setStatus(conEth ? QStringLiteral("Connecting Ehernet: ...")
                                : QStringLiteral("Scanning USB: ..."));
    linkWindow.ChangeSoftwareTitle();
}

void DeviceLink::initialise_service()
{
    linkWindow.setIndicator(Indicator::Lime);
    linkWindow.setStatus(QStringLiteral("Connected"));
    linkWindow.runServiceStartSteps();
    // Cleared only after the start steps, so a communication error during them still gets the
    // quiet handling of a pending reset.
    resetIsPending = false;
}

WriteResult DeviceLink::ResetTheDevice()
{
    // `transact` calls `CommError` for a missing answer but not for a refusal, so the call below
    // is what disconnects after a refused reset.
    auto written = Service_Set(0, "RS");
    if (!written) {
        CommError();  // a refused reset too: the device is in a state the program does not know
    }
    return written;
}

}  // namespace soltara::link
