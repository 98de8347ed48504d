#include "link/eth_link.h"

#include <algorithm>

#include <QThread>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/firmware_version.h"
#include "link/tcp_transport.h"

namespace soltara::link {
namespace {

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

EthLink::EthLink(DeviceLink& owner) : LinkManager(owner) {}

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
            if (!link.gbServiceComOK()) {
                stateConnection = Connect;
                link.window().requestPassInterval(500);
            }
            return;
        case UpdateOnly:
            if (!link.gbBootloaderComOK()) {
                stateConnection = Connect;
                link.window().requestPassInterval(500);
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
    if (!link.tcp().connectTo(target->host, target->port)) {
        dataLinkError();
        return;
    }
    connectDeadline = QDeadlineTimer(kConnectWaitMs);
    stateConnection = WaitConnected;
}

void EthLink::waitConnected()
{
    // The event loop completes the connection. A zero wait here would abort an attempt that is not
    // complete at that very moment, and passes a millisecond apart would never let one finish.
    switch (link.tcp().connection()) {
        case TcpTransport::Connection::None:
            stateConnection = Connect;
            dataLinkError();
            return;
        case TcpTransport::Connection::Connecting:
            if (connectDeadline.hasExpired()) {
                stateConnection = Connect;
            }
            return;
        case TcpTransport::Connection::HostNotFound:
            dataLinkError();
            stateConnection = Connect;
            return;
        case TcpTransport::Connection::Failed:
            stateConnection = Connect;
            return;
        case TcpTransport::Connection::Connected:
            break;
    }
    link.tcp().discardPending();
    if (link.tcp().connection() != TcpTransport::Connection::Connected) {
        stateConnection = Connect;
        dataLinkError();
        return;
    }
    link.window().setStatus(QStringLiteral("Device DataLink connected"));
    link.enterState(LinkState::Connected);
    stateConnection = Identify;
    link.CommSetTimeout(STimeout::Normal);
}

void EthLink::identify()
{
    auto& window = link.window();
    if (serveWithoutService(QStringLiteral("Connected: Serice functions disabled!"))) {
        stateConnection = ServiceConnected;
        return;
    }
    link.dropReceived();
    const auto identification = link.Service_Query("?IF");
    if (!identification) {
        stateConnection = Connect;
        link.CommError();
        return;
    }
    const auto answer =
        QString::fromLatin1(identification->data(), static_cast<qsizetype>(identification->size()));
    if (answer.left(20) == QLatin1String(ExpectedFirmwareId)) {
        window.requestPassInterval(100);
        stateConnection = CheckVersion;
        return;
    }
    window.setStatus(QStringLiteral("The Firmware Identification String is not correct! %1 | Expected: %2")
                         .arg(answer, QLatin1String(ExpectedFirmwareId)));
    window.setIndicator(Indicator::Black);
}

void EthLink::checkVersion()
{
    // Unlike the USB link: no version labels, no speed switch, and no wrong-version flag.
    const auto firmware = askFirmwareVersion(false);
    if (!firmware) {
        stateConnection = Connect;
        return;
    }
    switch (firmware->versionClass) {
        case FirmwareClass::Supported:
            stateConnection = ServiceConnected;
            startService();
            return;
        case FirmwareClass::UpdateOnly:
            showUpdateOnly(firmware->version);
            stateConnection = UpdateOnly;
            link.enterState(LinkState::UpdateOnly);
            return;
        case FirmwareClass::TooOld:
        case FirmwareClass::TooNew:
            refuseVersion(firmware->version);
            return;
    }
}

bool EthLink::hasConnection() const { return link.tcp().isOpen(); }

void EthLink::ETH_CommError()
{
    link.tcp().close();
    link.dropReceived();
}

}  // namespace soltara::link
