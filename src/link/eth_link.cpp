/*
 * Supplies the Ethernet steps of a connection. `open` turns the host text into a target and starts
 * connecting, `pollOpening` then looks at the attempt without blocking until it is connected,
 * failed or past its deadline, and the identification steps query the device through `DeviceLink`.
 * The socket and the bytes not yet decoded are kept by `DeviceLink`, so closing the connection
 * here also drops those bytes.
 */
#include "link/eth_link.h"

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
    // The range is checked before the cast, which would otherwise wrap: 65537 would become port 1.
    // An empty text fails the conversion, so "host:" is rejected and does not fall back to the
    // default port.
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
        // For "[fe80::1]:8080" the bracket closes at index 8: the seven characters between the
        // brackets are the host, and the rest is ":8080".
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
        // No colon, or two and more: "fe80::1" is taken whole as the host, and the port stays
        // `kDevicePort`.
        result.host = trimmed;
    }
    // Catches an empty text as well as "[]" and ":80", where only the host is missing.
    if (result.host.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

EthLink::EthLink(DeviceLink& owner) : LinkManager(owner, ConnectionStep::Open) {}

EthLink::~EthLink() = default;

void EthLink::dataLinkError() { link.window().setStatus(QStringLiteral("Device DataLink Error")); }

LinkManager::Opening EthLink::open()
{
    // Ends the previous connection first, so that neither it nor its leftover bytes reach into the
    // new attempt.
    ETH_CommError();
    const auto target = splitHostAndPort(link.ethernetHost());
    if (!target || !link.tcp().connectTo(target->host, target->port)) {
        dataLinkError();
        return Opening::Failed;
    }
    connectDeadline = QDeadlineTimer(kConnectWaitMs);
    return Opening::Pending;
}

LinkManager::Opening EthLink::pollOpening()
{
    // The event loop completes the connection. A zero wait here would abort an attempt that is not
    // complete at that very moment, and passes a millisecond apart would never let one finish.
    switch (link.tcp().connection()) {
        case TcpTransport::Connection::None:
        case TcpTransport::Connection::HostNotFound:
            dataLinkError();
            return Opening::Failed;
        case TcpTransport::Connection::Connecting:
            // An expired wait fails without a status text; the next `open` closes the attempt
            // before starting another.
            return connectDeadline.hasExpired() ? Opening::Failed : Opening::Pending;
        case TcpTransport::Connection::Failed:
            return Opening::Failed;
        case TcpTransport::Connection::Connected:
            break;
    }
    link.tcp().discardPending();
    // Asked again after the discard, because the connection may have been lost since the switch
    // looked at it.
    if (link.tcp().connection() != TcpTransport::Connection::Connected) {
        dataLinkError();
        return Opening::Failed;
    }
    link.window().setStatus(QStringLiteral("Device DataLink connected"));
    // The requests that follow wait by the selected class, so it is set before the opening is
    // reported.
    link.CommSetTimeout(STimeout::Normal);
    return Opening::Opened;
}

QString EthLink::serviceDisabledText() const
{
    return QStringLiteral("Connected: Serice functions disabled!");
}

std::optional<std::string> EthLink::askIdentification()
{
    // Leftover bytes must not be decoded ahead of the identification answer.
    link.dropReceived();
    return link.Service_Query("?IF").value();
}

void EthLink::identificationMissing() { link.CommError(); }

void EthLink::identified(const QString&) { link.window().requestPassInterval(100); }

// Only reports the mismatch; the connection is not closed here.
void EthLink::identificationWrong(const QString& identification)
{
    link.window().setStatus(
        QStringLiteral("The Firmware Identification String is not correct! %1 | Expected: %2")
            .arg(identification, QLatin1String(ExpectedFirmwareId)));
    link.window().setIndicator(Indicator::Black);
}

bool EthLink::hasConnection() const { return link.tcp().isOpen(); }

void EthLink::ETH_CommError()
{
    link.tcp().close();
    link.dropReceived();
}

}  // namespace soltara::link
