/*
 * Finds a device behind one of several USB bridges and brings its line to working speed. A search
 * fills the path list and resets the index, opening takes the path at that index, and selecting
 * the next device advances it until the list is used up. The port itself belongs to the link, so
 * each step here acts on shared state: the open port, the wait class, the attempt count and the
 * pending-restart flag. The speeds are read at the start of a pass and must be set before a port
 * is opened.
 */
#include "link/usb_link.h"

#include <algorithm>
#include <ctime>

#include <QSerialPortInfo>
#include <QThread>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/firmware_version.h"
#include "link/frame_codec.h"
#include "link/serial_transport.h"

namespace soltara::link {
namespace {

constexpr quint16 kFtdiVendorId = 0x0403;
constexpr std::uint32_t kDefaultLowSpeed = 57600;
constexpr std::uint32_t kDefaultHighSpeed = 1000000;

std::optional<std::uint32_t> parseSpeed(const QString& text)
{
    // Surrounding blanks are accepted, so " 57600 " gives 57600, while empty or non-numeric text
    // gives no value.
    bool ok = false;
    const auto value = text.trimmed().toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

// Blocks the calling thread, so no events are handled meanwhile; keep the times short.
void sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

}  // namespace

QStringList FtdiPortList::ports() const
{
    auto infos = QSerialPortInfo::availablePorts();
    infos.erase(std::remove_if(infos.begin(), infos.end(),
                               [](const QSerialPortInfo& info) {
                                   return !info.hasVendorIdentifier() ||
                                          info.vendorIdentifier() != kFtdiVendorId;
                               }),
                infos.end());
    // A fixed order gives the index the same meaning throughout a scan. Names compare as text, so
    // ttyUSB10 comes before ttyUSB2.
    std::sort(infos.begin(), infos.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    QStringList paths;
    for (const auto& info : infos) {
        paths << info.systemLocation();
    }
    return paths;
}

UsbLink::UsbLink(DeviceLink& owner, std::unique_ptr<SerialPortList> ports)
    : LinkManager(owner, ConnectionStep::Search), portList(std::move(ports))
{}

UsbLink::~UsbLink() = default;

void UsbLink::setPortList(std::unique_ptr<SerialPortList> ports)
{
    // The port from the old list is closed before the list is replaced, and the restart at the
    // search step makes sure that the old paths are not tried again.
    closeDevice();
    portList = std::move(ports);
    restartAt(ConnectionStep::Search);
}

bool UsbLink::isOpen() const { return link.serial().isOpen(); }

QString UsbLink::openPort() const { return link.serial().portName(); }

std::uint32_t UsbLink::currentSpeed() const { return link.serial().speed(); }

int UsbLink::FTDI_GetRandomTimeToWaitForUSB()
{
    if (link.options().DuViTCP_NoUSBDelay) {
        return 1;
    }
    // Gives 100 to 199 ms; a random value of 250, for example, gives 150.
    return 100 + static_cast<int>(random() % 100);
}

void UsbLink::startPass()
{
    const auto low = parseSpeed(link.window().settings().initialComSpeed);
    const auto high = parseSpeed(link.window().settings().hiComSpeed);
    // The speeds are used only as a pair: if one text is not a number, both defaults apply, so a
    // configured speed is never combined with a default one.
    if (low && high) {
        lowSpeed = *low;
        highSpeed = *high;
    } else {
        lowSpeed = kDefaultLowSpeed;
        highSpeed = kDefaultHighSpeed;
    }
}

QString UsbLink::scanText() const
{
    // The index starts at 0 but is shown from 1: index 0 of three devices reads "1/3".
    return QString::asprintf("Scanning USB: %u/%u", CurrentDev + 1, numDevs);
}

void UsbLink::showAndLog(const QString& text)
{
    link.window().setStatus(text);
    link.notifier().DebugMsg(text);
}

bool UsbLink::searchDevices()
{
    auto& window = link.window();
    // The address is part of the seed, so programs serving different addresses draw different
    // waits even when they search in the same second.
    random.seed(static_cast<std::uint32_t>(std::time(nullptr) + link.serviceAddress));
    window.requestPassInterval(FTDI_GetRandomTimeToWaitForUSB());
    window.setStatus(QStringLiteral("Scanning USB: ..."));
    devicePaths = portList->ports();
    numDevs = static_cast<std::uint32_t>(devicePaths.size());
    if (numDevs == 0) {
        window.setIndicator(Indicator::Red);
        window.setStatus(QStringLiteral("No compatible USB device connected"));
        // Replaces the short random interval requested above, so an empty bus is searched less
        // often.
        window.requestPassInterval(link.FTDI_GetTimeToWaitForUSB());
        return false;
    }
    CurrentDev = 0;
    return true;
}

bool UsbLink::selectNextDevice()
{
    auto& window = link.window();
    window.requestPassInterval(FTDI_GetRandomTimeToWaitForUSB());
    // The current port is released even when no further device follows, which leaves it free for
    // other programs.
    closeDevice();
    // With three devices, indexes 0 and 1 move on, while index 2 ends the scan. The index then
    // keeps its value until the next search resets it.
    if (CurrentDev + 1 < numDevs) {
        ++CurrentDev;
        return true;
    }
    window.setIndicator(Indicator::Red);
    window.setStatus(QStringLiteral("No compatible device free"));
    window.requestPassInterval(link.FTDI_GetTimeToWaitForUSB());
    return false;
}

LinkManager::Opening UsbLink::open()
{
    closeDevice();
    // An index beyond the list gives an empty path, which the transport refuses to open, so this
    // case ends as a normal failed opening.
    const QString path = CurrentDev < static_cast<std::uint32_t>(devicePaths.size())
                             ? devicePaths.at(static_cast<qsizetype>(CurrentDev))
                             : QString();
    if (!link.serial().open(path, lowSpeed)) {
        showAndLog(scanText() + QStringLiteral(" Device not free"));
        return Opening::Failed;
    }
    // Leftovers from the previous port must not be read as this device's answer.
    link.dropReceived();
    // A bridge without a matching device should cost little time: by default this class waits 100
    // ms instead of 300. Later steps select the normal class again.
    link.CommSetTimeout(STimeout::Short);
    return Opening::Opened;
}

bool UsbLink::enterAddressMode()
{
    auto& window = link.window();
    if (!window.settings().setAddressModeEnabled) {
        return false;
    }
    window.setIndicator(Indicator::Lime);
    window.setStatus(
        QStringLiteral("Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!"));
    // Opening the port chose the short class, which is meant only for scanning.
    link.CommSetTimeout(STimeout::Normal);
    return true;
}

QString UsbLink::serviceDisabledText() const
{
    return QStringLiteral("Connected: Service functions disabled!");
}

std::optional<std::string> UsbLink::askIdentification()
{
    if (link.options().QueryDummyBranchId) {
        // Nothing waits for a reply to this query; the pause gives one time to arrive, and the
        // drop below then discards it.
        link.sendUnanswered(kServiceStart, 0, "?BI", 0);
        sleepMs(20);
    }
    link.dropReceived();
    // Copied before the flag is cleared, because both the attempt count and the choice of speeds
    // depend on it.
    const bool restarted = link.resetIsPending;
    // A restarting device gets time to answer; an ordinary scan over several bridges stays quick.
    link.attemptsPerRequest = restarted ? 6 : 1;
    link.resetIsPending = false;
    auto answer = probeIdentification(restarted);
    // Back to the normal count, so that the scan's single attempt or the restart's six do not
    // carry over to later requests.
    link.attemptsPerRequest = 3;
    return answer;
}

std::optional<std::string> UsbLink::probeIdentification(bool restarted)
{
    const auto ask = [this] {
        return link.transact(Request{Request::Answer, kServiceStart,
                                     static_cast<std::uint8_t>(link.serviceAddress), "?IF", true});
    };
    auto answer = ask();
    // The second try is left out after a restart, since the device is then back at its initial
    // speed, and when both speeds are equal, since it would repeat the first. If the device
    // answers, the port stays at the high speed.
    if (!answer && !restarted && highSpeed != lowSpeed && link.serial().isOpen()) {
        // A link lost after the speed switch leaves the device at the high speed until it
        // restarts; asked at the initial speed only, it would never be found again.
        link.serial().setSpeed(highSpeed);
        answer = ask();
        if (answer) {
            link.notifier().DebugMsg(
                QStringLiteral("The device answered at %1 baud: it kept the speed of an earlier connection")
                    .arg(highSpeed));
        }
    }
    return answer.value();
}

void UsbLink::identificationMissing()
{
    link.enterState(LinkState::Disconnected);
    showAndLog(scanText() +
               QStringLiteral(
                   " Current Device:  No Answer! (Device Address does not match or device is powered off)"));
}

void UsbLink::identified(const QString& identification)
{
    link.window().requestPassInterval(10);
    showAndLog(scanText() + QStringLiteral(" Current Device %1   OK").arg(identification));
}

void UsbLink::identificationWrong(const QString& identification)
{
    showAndLog(scanText() + QStringLiteral(" Current Device %1   Expected: %2")
                                .arg(identification, QLatin1String(ExpectedFirmwareId)));
}

void UsbLink::prepareVersionCheck()
{
    link.window().requestPassInterval(link.options().DuViTCP_NoUSBDelay ? 10 : 100);
    // Ends the short waits of the scan, now that a device has been identified.
    link.CommSetTimeout(STimeout::Normal);
}

bool UsbLink::switchSpeed()
{
    // With equal speeds there is nothing to change, and no command is sent.
    if (highSpeed == lowSpeed) {
        return true;
    }
    // The command has to leave before the port changes speed, because the device still listens at
    // the old one.
    const std::string payload = "CS" + ulHex(highSpeed);
    if (!link.Service_Set(kBroadcastAddress, payload)) {
        link.CommError();
        return false;
    }
    link.serial().setSpeed(highSpeed);
    return true;
}

void UsbLink::settleIntoUpdateOnly() { sleepMs(100); }

bool UsbLink::keepDeviceOverRestart()
{
    if (!link.resetIsPending) {
        return false;
    }
    // The device restarts at its initial speed; keep it open and identify it again.
    link.CommSetTimeout(STimeout::Normal);
    // The pending flag stays set here: the next identification needs it to allow six attempts and
    // clears it itself.
    link.serial().setSpeed(lowSpeed);
    return true;
}

void UsbLink::closeDevice()
{
    link.serial().close();
    // Bytes already received would otherwise be taken for an answer on the next port.
    link.dropReceived();
}

// Only the port is closed; the device list and the index stay as they are.
void UsbLink::FTDI_CommError() { closeDevice(); }

}  // namespace soltara::link
