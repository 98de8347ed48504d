/*
 * Sends each query or set through the USB or the Ethernet link, as ConETH selects, and converts
 * the outcome to the form the caller expects. Requests pass only while FTDI_Connected is set, a
 * flag that covers both transports despite its name. CommError() and ChangeServiceCommunication()
 * clear the connection flags, and later manageConnection() passes build the connection up again.
 */
#include "link/routing.h"

#include <algorithm>

#include <QFileInfo>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/eth_link.h"
#include "link/usb_link.h"

namespace soltara::link {
namespace {

// A fixed port replaces the device search by a list with that one entry.
std::unique_ptr<SerialPortList> defaultPortList(const LinkOptions& options)
{
    if (!options.fixedSerialPort.isEmpty()) {
        return std::make_unique<FixedPortList>(QStringList{options.fixedSerialPort});
    }
    return std::make_unique<FtdiPortList>();
}

}  // namespace

// A class outside the table gives nothing instead of indexing past the rows.
std::optional<WaitClass> WaitClassTable::find(int timeoutClass) const
{
    if (timeoutClass < 0 || static_cast<std::size_t>(timeoutClass) >= kClasses) {
        return std::nullopt;
    }
    return rows[static_cast<std::size_t>(timeoutClass)];
}

// `options` is copied, not moved, because argument evaluation order is unspecified and
// defaultPortList() reads it too.
DeviceLink::DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options)
    : DeviceLink(window, notifier, options, defaultPortList(options))
{}

// `options` is moved from here, so the fallback port list reads linkOptions, which must therefore
// be declared before usbLink. Both links receive *this while it is still being constructed.
DeviceLink::DeviceLink(LinkWindow& window, Notifier& notifier, LinkOptions options,
                       std::unique_ptr<SerialPortList> serialPorts)
    : linkWindow(window),
      linkNotifier(notifier),
      linkOptions(std::move(options)),
      communicationSequenceNumber(SequenceNumber::randomStart()),
      usbLink(std::make_unique<UsbLink>(*this,
                                        serialPorts ? std::move(serialPorts) : defaultPortList(linkOptions))),
      ethLink(std::make_unique<EthLink>(*this))
{}

// Defined where UsbLink and EthLink are complete types, which unique_ptr needs to delete them.
DeviceLink::~DeviceLink() = default;

void DeviceLink::applyOptions(LinkOptions options)
{
    linkOptions = std::move(options);
    // Without a fixed port the present list stays, including one given to the constructor.
    if (!linkOptions.fixedSerialPort.isEmpty()) {
        usbLink->setPortList(defaultPortList(linkOptions));
    }
}

void DeviceLink::manageConnection()
{
    if (ConETH) {
        ethLink->ETH_ComManagement();
    } else {
        usbLink->FTDI_ComManagement();
    }
}

Outcome DeviceLink::routeQuery(char start, std::string_view payload)
{
    if (!FTDI_Connected) {
        return Outcome::Failed;
    }
    const auto address = static_cast<std::uint8_t>(ServiceSWAddress);
    return ConETH ? ethLink->query(start, address, payload) : usbLink->query(start, address, payload);
}

// Apart from broadcast, the caller's address is replaced by the configured one: with
// ServiceSWAddress 7, a set to 0 goes to 7, while 255 stays 255.
Outcome DeviceLink::routeSet(char start, std::uint8_t address, std::string_view payload)
{
    if (!FTDI_Connected) {
        return Outcome::Failed;
    }
    const auto target =
        address == kBroadcastAddress ? kBroadcastAddress : static_cast<std::uint8_t>(ServiceSWAddress);
    return ConETH ? ethLink->set(start, target, payload) : usbLink->set(start, target, payload);
}

char DeviceLink::startOf(Route route) const
{
    switch (route) {
        case Route::Service:
            return kServiceStart;
        case Route::Control:
            return kControlStart;
        case Route::Vexa:
        case Route::Bootloader:
            break;
    }
    // With service communication disabled only control requests reach the device.
    return linkWindow.disableServiceCommunication() ? kControlStart : kServiceStart;
}

Outcome DeviceLink::query(Route route, std::string_view payload)
{
    return routeQuery(startOf(route), payload);
}

Outcome DeviceLink::set(Route route, std::uint8_t address, std::string_view payload)
{
    return routeSet(startOf(route), address, payload);
}

// True means failure, in this and the other bool queries. The unnamed address is ignored, as
// routeQuery() uses ServiceSWAddress.
bool DeviceLink::Service_Query(std::uint8_t, std::string_view payload)
{
    return query(Route::Service, payload) != Outcome::Ok;
}

std::uint8_t DeviceLink::Service_Set(std::uint8_t address, std::string_view payload)
{
    return setResult(set(Route::Service, address, payload));
}

bool DeviceLink::Control_Query(std::uint8_t, std::string_view payload)
{
    return query(Route::Control, payload) != Outcome::Ok;
}

std::uint8_t DeviceLink::Control_Set(std::uint8_t address, std::string_view payload)
{
    return setResult(set(Route::Control, address, payload));
}

bool DeviceLink::VEXA_Query(std::uint8_t, std::string_view payload)
{
    return query(Route::Vexa, payload) != Outcome::Ok;
}

std::uint8_t DeviceLink::VEXA_Set(std::uint8_t address, std::string_view payload)
{
    return setResult(set(Route::Vexa, address, payload));
}

bool DeviceLink::BL_Query(std::uint8_t, std::string_view payload)
{
    return query(Route::Bootloader, payload) != Outcome::Ok;
}

// Only a failed transaction ends the connection; a refusal keeps it, yet both return true.
bool DeviceLink::handleFailure(Outcome outcome)
{
    if (outcome == Outcome::Failed) {
        CommError();
    }
    return outcome != Outcome::Ok;
}

// Reads the latest answer, so call it right after a DeviceError outcome, before another request
// replaces that answer. "+02" gives 2.
std::optional<std::uint8_t> DeviceLink::refusalCode() const
{
    const auto payload = answerPayload();
    if (payload.empty() || payload.front() != '+') {
        return std::nullopt;
    }
    const auto code = strictHexField(payload, 1, 2);
    return code ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*code)) : std::nullopt;
}

// An unknown class leaves both waits as they were. Both are set together, so the choice still
// holds after a change of transport.
void DeviceLink::CommSetTimeout(int timeoutClass)
{
    const auto row = linkOptions.waitClasses.find(timeoutClass);
    if (!row) {
        linkNotifier.showMessage(QStringLiteral("ZUR Azuridi Rovoridi"),
                                 QStringLiteral("CommSetTimeout: unexpected case!"), MessageIcon::Error);
        return;
    }
    FTDI_QueryTimeout = row->FTDI_QueryTimeout;
    ETH_QueryTimeout = row->ETH_QueryTimeout;
}

int DeviceLink::FTDI_GetTimeToWaitForUSB() const { return linkOptions.DuViTCP_NoUSBDelay ? 1 : 2000; }

void DeviceLink::CommError()
{
    // Makes repeated calls harmless: once the connection is marked lost, further failures change
    // nothing.
    if (!FTDI_Connected) {
        return;
    }
    gbServiceComOK = false;
    gbWrongVersionConnected = false;
    gbBootloaderComOK = false;
    // Cleared before the window is reset, so a request made during that reset fails at once in
    // routeQuery() or routeSet().
    FTDI_Connected = false;
    linkWindow.ResetGraphicalElementsUponComError();
    if (DuViTCP_ResetIsPending) {
        // The silence is the device restarting on request: keep the transport, reconnect quietly.
        return;
    }
    linkWindow.setStatus(QStringLiteral("Communication error with Device"));
    linkWindow.setIndicator(Indicator::Red);
    if (ConETH) {
        ethLink->ETH_CommError();
    } else {
        usbLink->FTDI_CommError();
    }
    linkWindow.setTimerInterval(FTDI_GetTimeToWaitForUSB());
    linkWindow.setTimerEnabled(true);
}

// Applies the user's connection choices. The timer is stopped first and restarted near the end, so
// no timed pass meets half-changed settings.
void DeviceLink::ChangeServiceCommunication()
{
    linkWindow.setTimerEnabled(false);

    bool ok = false;
    const int address = linkWindow.deviceAddressText().trimmed().toInt(&ok);
    // Text that is no number gives 0, and numbers are limited to one byte: 300 becomes 255 and -5
    // becomes 0.
    ServiceSWAddress = ok ? std::clamp(address, 0, 255) : 0;

    FTDI_Connected = false;
    gbServiceComOK = false;
    gbWrongVersionConnected = false;
    gbBootloaderComOK = false;
    linkWindow.setIndicator(Indicator::Red);

    // ConETH still holds the previous choice here, so the old transport is closed; this must stay
    // before the new selection is read.
    if (ConETH && ethLink->hasConnection()) {
        ethLink->ETH_CommError();
    } else if (usbLink->isOpen()) {
        usbLink->FTDI_CommError();
    }

    linkWindow.setTimerInterval(500);
    linkWindow.showDeviceAddress(ServiceSWAddress);

    const QString connection = linkWindow.selectedConnectionText();
    linkWindow.showConnection(connection);
    // Only this exact text selects Ethernet; any other selection means USB.
    ConETH = connection == QLatin1String("Ethernet");

    ethernetHostText = linkWindow.ethernetHostText();
    linkWindow.showEthernetHost(ethernetHostText);

    // Builds the command line matching these choices, for example "tool.exe /IP host /DevAddr 7".
    // Address 0 is left out.
    QString arguments = QFileInfo(linkOptions.programFileName).fileName();
    if (ConETH) {
        arguments += QStringLiteral(" /IP ") + ethernetHostText;
    }
    if (ServiceSWAddress != 0) {
        arguments += QStringLiteral(" /DevAddr ") + QString::number(ServiceSWAddress);
    }
    linkWindow.showApplicationArguments(arguments);

    linkWindow.setTimerEnabled(true);
    linkWindow.setStatus(ConETH ? QStringLiteral("Connecting Ehernet: ...")
                                : QStringLiteral("Scanning USB: ..."));
    linkWindow.ChangeSoftwareTitle();
}

void DeviceLink::initialise_service()
{
    linkWindow.setIndicator(Indicator::Lime);
    linkWindow.setStatus(QStringLiteral("Connected"));
    linkWindow.runServiceStartSteps();
    // Cleared last, so a CommError() during the start steps is still treated as part of the
    // restart and keeps the transport.
    DuViTCP_ResetIsPending = false;
}

// Returns true on failure. Unlike handleFailure(), it calls CommError() for a refusal as well as
// for silence.
bool DeviceLink::ResetTheDevice()
{
    if (Service_Set(0, "RS") != 0) {
        CommError();
        return true;
    }
    return false;
}

}  // namespace soltara::link
