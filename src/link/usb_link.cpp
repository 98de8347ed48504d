#include "link/usb_link.h"

#include <algorithm>
#include <ctime>

#include <QSerialPortInfo>
#include <QThread>

#include "common/notifier.h"
#include "common/number_format.h"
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
    bool ok = false;
    const auto value = text.trimmed().toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(value) : std::nullopt;
}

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
    std::sort(infos.begin(), infos.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    QStringList paths;
    for (const auto& info : infos) {
        paths << info.systemLocation();
    }
    return paths;
}

UsbLink::UsbLink(DeviceLink& owner, std::unique_ptr<SerialPortList> ports)
    : LinkManager(owner), portList(std::move(ports))
{}

UsbLink::~UsbLink() = default;

void UsbLink::setPortList(std::unique_ptr<SerialPortList> ports)
{
    closeDevice();
    portList = std::move(ports);
    stateConnection = ScanDevices;
}

bool UsbLink::isOpen() const { return link.serial().isOpen(); }

QString UsbLink::openPort() const { return link.serial().portName(); }

std::uint32_t UsbLink::currentSpeed() const { return link.serial().speed(); }

int UsbLink::FTDI_GetRandomTimeToWaitForUSB()
{
    if (link.options().DuViTCP_NoUSBDelay) {
        return 1;
    }
    return 100 + static_cast<int>(random() % 100);
}

void UsbLink::readSpeeds()
{
    const auto low = parseSpeed(link.window().settings().initialComSpeed);
    const auto high = parseSpeed(link.window().settings().hiComSpeed);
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
    return QString::asprintf("Scanning USB: %u/%u", CurrentDev + 1, numDevs);
}

void UsbLink::FTDI_ComManagement()
{
    readSpeeds();
    auto& window = link.window();
    switch (stateConnection) {
        case ScanDevices:
            random.seed(static_cast<std::uint32_t>(std::time(nullptr) + link.serviceAddress));
            window.requestPassInterval(FTDI_GetRandomTimeToWaitForUSB());
            window.setStatus(QStringLiteral("Scanning USB: ..."));
            devicePaths = portList->ports();
            numDevs = static_cast<std::uint32_t>(devicePaths.size());
            if (numDevs == 0) {
                window.setIndicator(Indicator::Red);
                window.setStatus(QStringLiteral("No compatible USB device connected"));
                window.requestPassInterval(link.FTDI_GetTimeToWaitForUSB());
                return;
            }
            CurrentDev = 0;
            stateConnection = OpenDevice;
            return;
        case NextDevice:
            window.requestPassInterval(FTDI_GetRandomTimeToWaitForUSB());
            closeDevice();
            if (CurrentDev + 1 < numDevs) {
                ++CurrentDev;
                stateConnection = OpenDevice;
            } else {
                window.setIndicator(Indicator::Red);
                window.setStatus(QStringLiteral("No compatible device free"));
                window.requestPassInterval(link.FTDI_GetTimeToWaitForUSB());
                stateConnection = ScanDevices;
            }
            return;
        case OpenDevice:
            openDevice();
            return;
        case Identify:
            identify();
            return;
        case CheckVersion:
            checkVersion();
            return;
        case ServiceConnected:
            if (link.gbServiceComOK()) {
                return;
            }
            if (link.resetIsPending) {
                // The device restarts at its initial speed; keep it open and identify it again.
                link.CommSetTimeout(STimeout::Normal);
                link.serial().setSpeed(lowSpeed);
                link.enterState(LinkState::Connected);
                stateConnection = Identify;
            } else {
                stateConnection = OpenDevice;
                window.requestPassInterval(300);
            }
            return;
        case UpdateOnly:
            if (!link.gbBootloaderComOK()) {
                stateConnection = OpenDevice;
                window.requestPassInterval(500);
            }
            return;
        case SetAddressMode:
            window.SetAddressFeature();
            return;
        default:
            stateConnection = ScanDevices;
            return;
    }
}

void UsbLink::openDevice()
{
    closeDevice();
    const QString path = CurrentDev < static_cast<std::uint32_t>(devicePaths.size())
                             ? devicePaths.at(static_cast<qsizetype>(CurrentDev))
                             : QString();
    if (!link.serial().open(path, lowSpeed)) {
        const QString text = scanText() + QStringLiteral(" Device not free");
        link.window().setStatus(text);
        link.notifier().DebugMsg(text);
        stateConnection = NextDevice;
        return;
    }
    link.dropReceived();
    stateConnection = Identify;
    link.enterState(LinkState::Connected);
    link.CommSetTimeout(STimeout::Short);
}

void UsbLink::identify()
{
    auto& window = link.window();
    if (window.settings().setAddressModeEnabled) {
        stateConnection = SetAddressMode;
        window.setIndicator(Indicator::Lime);
        window.setStatus(QStringLiteral(
            "Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!"));
        link.CommSetTimeout(STimeout::Normal);
    } else if (serveWithoutService(QStringLiteral("Connected: Service functions disabled!"))) {
        stateConnection = ServiceConnected;
        link.CommSetTimeout(STimeout::Normal);
    } else {
        if (link.options().QueryDummyBranchId) {
            link.sendUnanswered(kServiceStart, 0, "?BI", 0);
            sleepMs(20);
        }
        link.dropReceived();
        const bool restarted = link.resetIsPending;
        link.attemptsPerRequest = restarted ? 6 : 1;
        link.resetIsPending = false;
        QString text;
        if (const auto answer = askIdentification(restarted); !answer) {
            link.enterState(LinkState::Disconnected);
            text =
                scanText() + QStringLiteral(
                                 " Current Device:  No Answer! (Device Address does not match or device is "
                                 "powered off)");
            stateConnection = NextDevice;
        } else {
            const auto identification =
                QString::fromLatin1(answer->data(), static_cast<qsizetype>(answer->size()));
            if (identification.left(20) == QLatin1String(ExpectedFirmwareId)) {
                text = scanText() + QStringLiteral(" Current Device %1   OK").arg(identification);
                window.requestPassInterval(10);
                stateConnection = CheckVersion;
            } else {
                text = scanText() + QStringLiteral(" Current Device %1   Expected: %2")
                                        .arg(identification, QLatin1String(ExpectedFirmwareId));
                stateConnection = NextDevice;
            }
        }
        window.setStatus(text);
        link.notifier().DebugMsg(text);
    }
    link.attemptsPerRequest = 3;
}

std::optional<std::string> UsbLink::askIdentification(bool restarted)
{
    const auto ask = [this] {
        return link.transact(Request{Request::Answer, kServiceStart,
                                     static_cast<std::uint8_t>(link.serviceAddress), "?IF", true});
    };
    auto answer = ask();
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

void UsbLink::checkVersion()
{
    auto& window = link.window();
    window.requestPassInterval(link.options().DuViTCP_NoUSBDelay ? 10 : 100);
    link.CommSetTimeout(STimeout::Normal);
    const auto firmware = askFirmwareVersion(true);
    if (!firmware) {
        stateConnection = OpenDevice;
        return;
    }
    const unsigned v = firmware->version;
    window.showFirmwareVersion(numfmt::formatFixed(v * 0.01, 2), QString::number(*firmware->buildNumber));

    switch (firmware->versionClass) {
        case FirmwareClass::Supported:
            switchSpeed();
            if (stateConnection != OpenDevice) {
                stateConnection = ServiceConnected;
                startService();
            }
            return;
        case FirmwareClass::UpdateOnly:
            showUpdateOnly(v);
            link.enterState(LinkState::WrongVersion);
            switchSpeed();
            if (stateConnection != OpenDevice) {
                stateConnection = UpdateOnly;
                link.enterState(LinkState::UpdateOnly);
                sleepMs(100);
            }
            return;
        case FirmwareClass::TooOld:
        case FirmwareClass::TooNew:
            refuseVersion(v);  // the link stays open and the next pass asks again
            return;
    }
}

void UsbLink::switchSpeed()
{
    if (highSpeed == lowSpeed) {
        return;
    }
    const std::string payload = "CS" + ulHex(highSpeed);
    if (!link.Service_Set(kBroadcastAddress, payload)) {
        stateConnection = OpenDevice;
        link.CommError();
        return;
    }
    link.serial().setSpeed(highSpeed);
}

void UsbLink::closeDevice()
{
    link.serial().close();
    link.dropReceived();
}

void UsbLink::FTDI_CommError() { closeDevice(); }

}  // namespace soltara::link
