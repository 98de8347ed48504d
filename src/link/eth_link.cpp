#include "link/eth_link.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/firmware_version.h"
#include "link/frame_codec.h"
#include "link/reply_check.h"
#include "link/routing.h"

namespace soltara::link {
namespace {

constexpr qint64 kReadChunk = 10000;
constexpr qint64 kDiscardChunk = 1000;
// As long as ten passes at the usual reconnect interval gave a connection to complete.
constexpr qint64 kConnectWaitMs = 5000;

std::optional<quint16> parsePort(const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<quint16>(port);
}

}  // namespace

std::optional<HostAndPort> splitHostAndPort(const QString& text)
{
    const QString trimmed = text.trimmed();
    HostAndPort result;
    if (trimmed.startsWith(QLatin1Char('['))) {
        const auto close = trimmed.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        result.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            const auto port = parsePort(rest.mid(1));
            if (!port) {
                return std::nullopt;
            }
            result.port = *port;
        }
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        const auto colon = trimmed.indexOf(QLatin1Char(':'));
        result.host = trimmed.left(colon);
        const auto port = parsePort(trimmed.mid(colon + 1));
        if (!port) {
            return std::nullopt;
        }
        result.port = *port;
    } else {
        result.host = trimmed;
    }
    if (result.host.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

EthLink::EthLink(DeviceLink& owner) : link(owner) {}

EthLink::~EthLink() = default;

void EthLink::ETH_ComManagement()
{
    switch (stateConnection) {
        case Connect:
            connect();
            return;
        case WaitConnected:
            waitConnected();
            return;
        case Identify:
            identify();
            return;
        case CheckVersion:
            checkVersion();
            return;
        case ServiceConnected:
            if (!(link.gbServiceComOK && link.gbBootloaderComOK)) {
                stateConnection = Connect;
                link.window().setTimerInterval(500);
            }
            return;
        case UpdateOnly:
            if (!link.gbBootloaderComOK) {
                stateConnection = Connect;
                link.window().setTimerInterval(500);
            }
            return;
        default:
            stateConnection = Connect;
            return;
    }
}

void EthLink::dataLinkError() { link.window().setStatus(QStringLiteral("Device DataLink Error")); }

void EthLink::connect()
{
    ETH_CommError();
    const auto target = splitHostAndPort(link.ethernetHost());
    if (!target) {
        dataLinkError();
        return;
    }
    ETHCom = std::make_unique<QTcpSocket>();
    ETHCom->connectToHost(target->host, target->port);
    if (ETHCom->state() == QAbstractSocket::UnconnectedState) {
        dataLinkError();
        return;
    }
    connectDeadline = QDeadlineTimer(kConnectWaitMs);
    stateConnection = WaitConnected;
}

void EthLink::waitConnected()
{
    if (!ETHCom) {
        stateConnection = Connect;
        dataLinkError();
        return;
    }
    // The event loop completes the connection. A zero wait here would abort an attempt that is not
    // complete at that very moment, and passes a millisecond apart would never let one finish.
    if (ETHCom->state() == QAbstractSocket::ConnectingState ||
        ETHCom->state() == QAbstractSocket::HostLookupState) {
        if (connectDeadline.hasExpired()) {
            stateConnection = Connect;
        }
        return;
    }
    if (ETHCom->state() != QAbstractSocket::ConnectedState) {
        if (ETHCom->error() == QAbstractSocket::HostNotFoundError) {
            dataLinkError();
        }
        stateConnection = Connect;
        return;
    }
    // Whatever the device sent before our first request belongs to nobody.
    do {
        while (ETHCom->bytesAvailable() > 0) {
            ETHCom->read(kDiscardChunk);
        }
    } while (ETHCom->waitForReadyRead(0));
    if (ETHCom->state() != QAbstractSocket::ConnectedState) {
        stateConnection = Connect;
        dataLinkError();
        return;
    }
    link.window().setStatus(QStringLiteral("Device DataLink connected"));
    link.FTDI_Connected = true;
    stateConnection = Identify;
    link.CommSetTimeout(STimeout::Normal);
}

void EthLink::identify()
{
    auto& window = link.window();
    if (window.disableServiceCommunication()) {
        stateConnection = ServiceConnected;
        link.gbServiceComOK = true;
        link.gbBootloaderComOK = true;
        window.setIndicator(Indicator::Lime);
        window.setStatus(QStringLiteral("Connected: Serice functions disabled!"));
        return;
    }
    link.frameDecoder().USB_FrameReceived = false;
    if (link.Service_Query(0, "?IF")) {
        stateConnection = Connect;
        link.CommError();
        return;
    }
    const auto answer =
        QString::fromLatin1(link.answerPayload().data(), static_cast<qsizetype>(link.answerPayload().size()));
    if (answer.left(20) == QLatin1String(ExpectedFirmwareId)) {
        window.setTimerInterval(100);
        stateConnection = CheckVersion;
        return;
    }
    window.setStatus(QStringLiteral("The Firmware Identification String is not correct! %1 | Expected: %2")
                         .arg(answer, QLatin1String(ExpectedFirmwareId)));
    window.setIndicator(Indicator::Black);
}

void EthLink::checkVersion()
{
    auto& window = link.window();
    if (link.Service_Query(0, "?VI")) {
        stateConnection = Connect;
        link.CommError();
        return;
    }
    const auto version = strictHexField(link.answerPayload(), 0, 4);
    if (!version) {
        // A version that cannot be read is no version: never classify garbage as "too old".
        link.notifier().DebugMsg(QStringLiteral("Malformed answer to ?VI"));
        stateConnection = Connect;
        link.CommError();
        return;
    }
    const unsigned v = *version;
    switch (classifyFirmware(v)) {
        case FirmwareClass::Supported:
            stateConnection = ServiceConnected;
            link.gbServiceComOK = true;
            link.gbBootloaderComOK = true;
            QThread::msleep(100);
            link.initialise_service();
            return;
        case FirmwareClass::UpdateOnly:
            window.setStatus(firmwareVersionMessage(v));
            window.setIndicator(Indicator::Orange);
            stateConnection = UpdateOnly;
            link.gbBootloaderComOK = true;
            return;
        case FirmwareClass::TooOld:
        case FirmwareClass::TooNew:
            window.setStatus(firmwareVersionMessage(v));
            window.setIndicator(Indicator::Black);
            return;
    }
}

std::uint16_t EthLink::ETH_SendFrame(char start, std::uint8_t address, std::string_view payload,
                                     std::uint16_t sequenceNumber)
{
    const auto frame = buildRequestFrame(start, address, payload, sequenceNumber);
    answerDeadline = QDeadlineTimer(static_cast<qint64>(link.ETH_QueryTimeout), Qt::PreciseTimer);
    if (!frame) {
        link.notifier().DebugMsg(QStringLiteral("Request too long: %1 characters").arg(payload.size()));
        return 0;
    }
    if (!ETHCom || ETHCom->state() != QAbstractSocket::ConnectedState) {
        link.CommError();
        return frame->crc;
    }
    const auto size = static_cast<qint64>(frame->bytes.size());
    if (ETHCom->write(frame->bytes.data(), size) != size) {
        link.CommError();
        return frame->crc;
    }
    while (ETHCom->bytesToWrite() > 0) {
        if (!ETHCom->waitForBytesWritten(static_cast<int>(link.ETH_QueryTimeout))) {
            link.CommError();
            break;
        }
    }
    return frame->crc;
}

bool EthLink::feedHeld()
{
    auto& decoder = link.frameDecoder();
    while (heldNext < held.size()) {
        if (decoder.decode_data_frame(static_cast<std::uint8_t>(held[heldNext++])) == 1) {
            return true;
        }
    }
    held.clear();
    heldNext = 0;
    return false;
}

bool EthLink::ETH_ReceiveFrame()
{
    if (!ETHCom || ETHCom->state() != QAbstractSocket::ConnectedState) {
        link.CommError();
        return false;
    }
    // The receive time-out counts from the send; an answer that arrives in pieces wakes the wait
    // for each piece but never gets more time.
    while (!feedHeld()) {
        // Checked before every read: a device that keeps sending other frames gets no more time.
        const auto remaining = static_cast<int>(std::max<qint64>(answerDeadline.remainingTime(), 0));
        if (remaining == 0 || (ETHCom->bytesAvailable() <= 0 && !ETHCom->waitForReadyRead(remaining))) {
            link.notifier().DebugMsg(
                QStringLiteral("Ethernet receive failed: %1")
                    .arg(remaining == 0 ? QStringLiteral("no answer in time") : ETHCom->errorString()));
            link.CommError();
            return false;
        }
        held = ETHCom->read(kReadChunk);
        heldNext = 0;
        if (held.isEmpty()) {
            link.CommError();
            return false;
        }
    }
    return true;
}

Outcome EthLink::awaitReply(const std::function<ReplyVerdict()>& take, const char* timeoutText)
{
    // A late answer to an earlier request, or a frame sent twice, can come first: it is logged and
    // skipped, and the wait for the reply goes on until the time limit.
    while (ETH_ReceiveFrame()) {
        switch (take()) {
            case ReplyVerdict::Accepted:
                return Outcome::Ok;
            case ReplyVerdict::Refused:
                return Outcome::DeviceError;
            case ReplyVerdict::None:
                break;
        }
    }
    link.notifier().DebugMsg(QLatin1String(timeoutText));
    return Outcome::Failed;
}

Outcome EthLink::query(char start, std::uint8_t address, std::string_view payload)
{
    const std::uint16_t sequenceNumber = link.sequence().next();
    ETH_SendFrame(start, address, payload, sequenceNumber);
    return awaitReply(
        [&] { return takeQueryAnswer(link.frameDecoder(), sequenceNumber, address, link.notifier()); },
        "Query Timeout!");
}

Outcome EthLink::set(char start, std::uint8_t address, std::string_view payload)
{
    const std::uint16_t sequenceNumber = link.sequence().next();
    const std::uint16_t crc = ETH_SendFrame(start, address, payload, sequenceNumber);
    return awaitReply(
        [&] { return takeSetReply(link.frameDecoder(), sequenceNumber, address, crc, link.notifier()); },
        "Set Timeout!");
}

bool EthLink::ETH_Query(char start, std::uint8_t address, std::string_view payload)
{
    return query(start, address, payload) != Outcome::Ok;
}

std::uint8_t EthLink::ETH_Set(char start, std::uint8_t address, std::string_view payload)
{
    return setResult(set(start, address, payload));
}

void EthLink::ETH_CommError()
{
    if (ETHCom) {
        ETHCom->abort();
        ETHCom.reset();
    }
    held.clear();
    heldNext = 0;
}

}  // namespace soltara::link
