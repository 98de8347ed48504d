#include "link/usb_link.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSerialPortInfo>
#include <QThread>

#include <linux/serial.h>
#include <sys/ioctl.h>

#include "common/notifier.h"
#include "common/number_format.h"
#include "link/answer_reader.h"
#include "link/firmware_version.h"
#include "link/frame_codec.h"
#include "link/reply_check.h"
#include "link/routing.h"

Q_LOGGING_CATEGORY(lcUsb, "svc.link.usb")

namespace soltara::link {
namespace {

constexpr quint16 kFtdiVendorId = 0x0403;
constexpr std::size_t kRxBufferSize = 10000;
constexpr std::uint32_t kDefaultLowSpeed = 57600;
constexpr std::uint32_t kDefaultHighSpeed = 1000000;

bool isPseudoTerminal(const QString& path)
{
    return QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
}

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
    : link(owner), portList(std::move(ports)), RxBuffer(kRxBufferSize)
{}

UsbLink::~UsbLink() = default;

void UsbLink::setPortList(std::unique_ptr<SerialPortList> ports)
{
    closeDevice();
    portList = std::move(ports);
    stateConnection = ScanDevices;
}

QString UsbLink::openPort() const { return ftHandle ? ftHandle->portName() : QString(); }

std::uint32_t UsbLink::currentSpeed() const
{
    return ftHandle ? static_cast<std::uint32_t>(ftHandle->baudRate()) : 0;
}

int UsbLink::FTDI_GetRandomTimeToWaitForUSB()
{
    if (link.options().DuViTCP_NoUSBDelay) {
        return 1;
    }
    return 100 + static_cast<int>(random() % 100);
}

void UsbLink::readSpeeds()
{
    const auto low = parseSpeed(link.window().initialComSpeedText());
    const auto high = parseSpeed(link.window().hiComSpeedText());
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
            random.seed(static_cast<std::uint32_t>(std::time(nullptr) + link.ServiceSWAddress));
            window.setTimerInterval(FTDI_GetRandomTimeToWaitForUSB());
            window.setStatus(QStringLiteral("Scanning USB: ..."));
            devicePaths = portList->ports();
            numDevs = static_cast<std::uint32_t>(devicePaths.size());
            if (numDevs == 0) {
                window.setIndicator(Indicator::Red);
                window.setStatus(QStringLiteral("No compatible USB device connected"));
                window.setTimerInterval(link.FTDI_GetTimeToWaitForUSB());
                return;
            }
            CurrentDev = 0;
            stateConnection = OpenDevice;
            return;
        case NextDevice:
            window.setTimerInterval(FTDI_GetRandomTimeToWaitForUSB());
            closeDevice();
            if (CurrentDev + 1 < numDevs) {
                ++CurrentDev;
                stateConnection = OpenDevice;
            } else {
                window.setIndicator(Indicator::Red);
                window.setStatus(QStringLiteral("No compatible device free"));
                window.setTimerInterval(link.FTDI_GetTimeToWaitForUSB());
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
            if (link.gbServiceComOK && link.gbBootloaderComOK) {
                return;
            }
            if (link.DuViTCP_ResetIsPending) {
                // The device restarts at its initial speed; keep it open and identify it again.
                link.CommSetTimeout(STimeout::Normal);
                if (ftHandle) {
                    ftHandle->setBaudRate(static_cast<qint32>(lowSpeed));
                }
                link.FTDI_Connected = true;
                stateConnection = Identify;
            } else {
                stateConnection = OpenDevice;
                window.setTimerInterval(300);
            }
            return;
        case UpdateOnly:
            if (!link.gbBootloaderComOK) {
                stateConnection = OpenDevice;
                window.setTimerInterval(500);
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
    auto port = std::make_unique<QSerialPort>();
    const QString path = CurrentDev < static_cast<std::uint32_t>(devicePaths.size())
                             ? devicePaths.at(static_cast<qsizetype>(CurrentDev))
                             : QString();
    port->setPortName(path);
    if (path.isEmpty() || !port->open(QIODevice::ReadWrite)) {
        const QString text = scanText() + QStringLiteral(" Device not free");
        link.window().setStatus(text);
        link.notifier().DebugMsg(text);
        qCDebug(lcUsb) << "cannot open" << path << port->errorString();
        stateConnection = NextDevice;
        return;
    }
    configure(*port);
    ftHandle = std::move(port);
    deviceLost = false;
    uiRxBytes = 0;
    i_rec_data = 0;
    stateConnection = Identify;
    link.FTDI_Connected = true;
    link.CommSetTimeout(STimeout::Short);
}

void UsbLink::configure(QSerialPort& port)
{
    port.setBaudRate(static_cast<qint32>(lowSpeed));
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setParity(QSerialPort::NoParity);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.clear(QSerialPort::AllDirections);
    requestLowLatency(port);
    port.clearError();
}

void UsbLink::requestLowLatency(QSerialPort& port)
{
    // The kernel's default for USB bridges holds received bytes back for several milliseconds.
    serial_struct settings{};
    const int fd = static_cast<int>(port.handle());
    if (::ioctl(fd, TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        if (::ioctl(fd, TIOCSSERIAL, &settings) == 0) {
            return;
        }
    }
    if (!isPseudoTerminal(port.portName())) {
        link.notifier().DebugMsg(QStringLiteral("Low latency mode not available on %1: %2")
                                     .arg(port.portName(), QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void UsbLink::identify()
{
    auto& window = link.window();
    if (window.setAddressModeEnabled()) {
        stateConnection = SetAddressMode;
        window.setIndicator(Indicator::Lime);
        window.setStatus(QStringLiteral(
            "Connected to FTDI: Service functions disabled! Restart Service SW to re Enable!"));
        link.CommSetTimeout(STimeout::Normal);
    } else if (window.disableServiceCommunication()) {
        stateConnection = ServiceConnected;
        link.gbServiceComOK = true;
        link.gbBootloaderComOK = true;
        window.setIndicator(Indicator::Lime);
        window.setStatus(QStringLiteral("Connected: Service functions disabled!"));
        link.CommSetTimeout(STimeout::Normal);
    } else {
        if (link.options().QueryDummyBranchId) {
            FTDI_SendFrame(kServiceStart, 0, "?BI", 0);
            sleepMs(20);
        }
        link.frameDecoder().USB_FrameReceived = false;
        const bool restarted = link.DuViTCP_ResetIsPending;
        link.FTDI_NrOfTries = restarted ? 6 : 1;
        link.DuViTCP_ResetIsPending = false;
        QString text;
        bool unanswered = link.Service_Query(0, "?IF");
        if (unanswered && !restarted && highSpeed != lowSpeed && ftHandle) {
            // A link lost after the speed switch leaves the device at the high speed until it
            // restarts; asked at the initial speed only, it would never be found again.
            ftHandle->setBaudRate(static_cast<qint32>(highSpeed));
            unanswered = link.Service_Query(0, "?IF");
            if (!unanswered) {
                link.notifier().DebugMsg(
                    QStringLiteral(
                        "The device answered at %1 baud: it kept the speed of an earlier connection")
                        .arg(highSpeed));
            }
        }
        if (unanswered) {
            link.FTDI_Connected = false;
            link.gbServiceComOK = false;
            link.gbWrongVersionConnected = false;
            link.gbBootloaderComOK = false;
            text =
                scanText() + QStringLiteral(
                                 " Current Device:  No Answer! (Device Address does not match or device is "
                                 "powered off)");
            stateConnection = NextDevice;
        } else {
            const auto answer = QString::fromLatin1(link.answerPayload().data(),
                                                    static_cast<qsizetype>(link.answerPayload().size()));
            if (answer.left(20) == QLatin1String(ExpectedFirmwareId)) {
                text = scanText() + QStringLiteral(" Current Device %1   OK").arg(answer);
                window.setTimerInterval(10);
                stateConnection = CheckVersion;
            } else {
                text = scanText() + QStringLiteral(" Current Device %1   Expected: %2")
                                        .arg(answer, QLatin1String(ExpectedFirmwareId));
                stateConnection = NextDevice;
            }
        }
        window.setStatus(text);
        link.notifier().DebugMsg(text);
    }
    link.FTDI_NrOfTries = 3;
}

void UsbLink::checkVersion()
{
    auto& window = link.window();
    window.setTimerInterval(link.options().DuViTCP_NoUSBDelay ? 10 : 100);
    link.CommSetTimeout(STimeout::Normal);
    if (link.Service_Query(0, "?VI")) {
        stateConnection = OpenDevice;
        link.CommError();
        return;
    }
    const auto version = strictHexField(link.answerPayload(), 0, 4);
    const auto buildNumber = strictHexField(link.answerPayload(), 4, 4);
    if (!version || !buildNumber) {
        // A version that cannot be read is no version: never classify garbage as "too old".
        link.notifier().DebugMsg(QStringLiteral("Malformed answer to ?VI"));
        stateConnection = OpenDevice;
        link.CommError();
        return;
    }
    const unsigned v = *version;
    const unsigned build = *buildNumber;
    window.showFirmwareVersion(numfmt::formatFixed(v * 0.01, 2), QString::number(build));

    const auto versionClass = classifyFirmware(v);
    if (versionClass == FirmwareClass::Supported || versionClass == FirmwareClass::UpdateOnly) {
        if (versionClass == FirmwareClass::UpdateOnly) {
            window.setStatus(firmwareVersionMessage(v));
            window.setIndicator(Indicator::Orange);
            link.gbWrongVersionConnected = true;
        }
        switchSpeed();
        if (stateConnection == OpenDevice) {
            return;
        }
        if (versionClass == FirmwareClass::Supported) {
            stateConnection = ServiceConnected;
            link.gbServiceComOK = true;
            link.gbBootloaderComOK = true;
            sleepMs(100);
            link.initialise_service();
        } else {
            stateConnection = UpdateOnly;
            link.gbBootloaderComOK = true;
            sleepMs(100);
        }
        return;
    }
    // Too old or too new: the link stays open and the next pass asks again.
    window.setStatus(firmwareVersionMessage(v));
    window.setIndicator(Indicator::Black);
    link.gbWrongVersionConnected = true;
}

void UsbLink::switchSpeed()
{
    if (highSpeed == lowSpeed) {
        return;
    }
    const std::string payload = "CS" + ulHex(highSpeed);
    if (link.Service_Set(kBroadcastAddress, payload) != 0) {
        stateConnection = OpenDevice;
        link.CommError();
        return;
    }
    if (ftHandle) {
        ftHandle->setBaudRate(static_cast<qint32>(highSpeed));
    }
}

std::uint16_t UsbLink::FTDI_SendFrame(char start, std::uint8_t address, std::string_view payload,
                                      std::uint16_t sequenceNumber)
{
    const auto frame = buildRequestFrame(start, address, payload, sequenceNumber);
    if (!frame) {
        link.notifier().DebugMsg(QStringLiteral("Request too long: %1 characters").arg(payload.size()));
        return 0;
    }
    if (!ftHandle || deviceLost) {
        return frame->crc;
    }
    const auto written = ftHandle->write(frame->bytes.data(), static_cast<qint64>(frame->bytes.size()));
    if (written != static_cast<qint64>(frame->bytes.size())) {
        markLost(ftHandle->errorString());
        return frame->crc;
    }
    if (!ftHandle->waitForBytesWritten(100) && ftHandle->error() != QSerialPort::TimeoutError) {
        markLost(ftHandle->errorString());
    }
    ftHandle->clearError();
    return frame->crc;
}

void UsbLink::FTDI_ReceiveFrame()
{
    auto& decoder = link.frameDecoder();
    auto feedHeld = [&] {
        while (i_rec_data < uiRxBytes) {
            if (decoder.decode_data_frame(static_cast<std::uint8_t>(RxBuffer[i_rec_data++])) == 1) {
                return true;
            }
        }
        return false;
    };
    if (feedHeld() || !ftHandle || deviceLost || ftHandle->bytesAvailable() <= 0) {
        return;
    }
    const auto count = ftHandle->read(RxBuffer.data(), static_cast<qint64>(RxBuffer.size()));
    if (count <= 0) {
        markLost(ftHandle->errorString());
        return;
    }
    uiRxBytes = static_cast<std::size_t>(count);
    i_rec_data = 0;
    feedHeld();
}

bool UsbLink::pollWait(const QDeadlineTimer& deadline)
{
    if (!ftHandle || deviceLost) {
        return false;
    }
    // Wakes as soon as bytes arrive; an arrival never uses up the budget.
    const auto remaining = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    if (ftHandle->bytesAvailable() > 0 || remaining == 0 || ftHandle->waitForReadyRead(remaining)) {
        return true;
    }
    const auto error = ftHandle->error();
    if (!ftHandle->isOpen() || (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)) {
        markLost(ftHandle->errorString());
        return false;
    }
    ftHandle->clearError();
    return true;
}

QDeadlineTimer UsbLink::answerDeadline() const
{
    // The class's budget counts polls of about 1 ms: that many milliseconds from the send.
    return QDeadlineTimer(static_cast<qint64>(link.FTDI_QueryTimeout), Qt::PreciseTimer);
}

void UsbLink::markLost(const QString& why)
{
    if (!deviceLost) {
        deviceLost = true;
        link.notifier().DebugMsg(QStringLiteral("USB device lost: %1").arg(why));
    }
}

std::optional<Outcome> UsbLink::awaitReply(const std::function<ReplyVerdict()>& take)
{
    const QDeadlineTimer deadline = answerDeadline();
    while (true) {
        FTDI_ReceiveFrame();
        const auto verdict = take();
        if (verdict != ReplyVerdict::None) {
            return verdict == ReplyVerdict::Accepted ? Outcome::Ok : Outcome::DeviceError;
        }
        if (deadline.hasExpired()) {
            return std::nullopt;
        }
        if (!pollWait(deadline)) {
            return Outcome::Failed;
        }
    }
}

bool UsbLink::giveUpAfterTimeout(const char* what)
{
    link.notifier().DebugMsg(QLatin1String(what));
    if (link.DuViTCP_ResetIsPending) {
        link.notifier().DebugMsg(QStringLiteral("Reset Requested exit!"));
        return true;
    }
    return false;
}

Outcome UsbLink::query(char start, std::uint8_t address, std::string_view payload)
{
    const std::uint16_t sequenceNumber = link.sequence().next();
    for (std::uint32_t attempt = 0; attempt < link.FTDI_NrOfTries; ++attempt) {
        FTDI_SendFrame(start, address, payload, sequenceNumber);
        const auto outcome = awaitReply(
            [&] { return takeQueryAnswer(link.frameDecoder(), sequenceNumber, address, link.notifier()); });
        if (outcome) {
            return *outcome;
        }
        if (giveUpAfterTimeout("Query Timeout!")) {
            return Outcome::Failed;
        }
    }
    return Outcome::Failed;
}

bool UsbLink::FTDI_Query(char start, std::uint8_t address, std::string_view payload)
{
    return query(start, address, payload) != Outcome::Ok;
}

Outcome UsbLink::set(char start, std::uint8_t address, std::string_view payload)
{
    const std::uint16_t sequenceNumber = link.sequence().next();
    for (std::uint32_t attempt = 0; attempt < link.FTDI_NrOfTries; ++attempt) {
        const std::uint16_t crc = FTDI_SendFrame(start, address, payload, sequenceNumber);
        if (address == kBroadcastAddress) {
            // Nobody acknowledges a broadcast; give the devices time to take it.
            sleepMs(static_cast<int>(2 * payload.size() + 10));
            return Outcome::Ok;
        }
        const auto outcome = awaitReply(
            [&] { return takeSetReply(link.frameDecoder(), sequenceNumber, address, crc, link.notifier()); });
        if (outcome) {
            return *outcome;
        }
        if (giveUpAfterTimeout("Set Timeout!")) {
            return Outcome::Failed;
        }
    }
    return Outcome::Failed;
}

std::uint8_t UsbLink::FTDI_Set(char start, std::uint8_t address, std::string_view payload)
{
    return setResult(set(start, address, payload));
}

void UsbLink::closeDevice()
{
    if (ftHandle) {
        ftHandle->clear(QSerialPort::AllDirections);
        ftHandle->close();
        ftHandle.reset();
    }
    uiRxBytes = 0;
    i_rec_data = 0;
}

void UsbLink::FTDI_CommError() { closeDevice(); }

}  // namespace soltara::link
