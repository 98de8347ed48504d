#include "link/link_manager.h"

#include <QThread>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"

namespace soltara::link {
namespace {

// The device needs a moment after the version check before it takes service requests.
constexpr unsigned long kSettleMs = 100;

}  // namespace

bool LinkManager::serveWithoutService(const QString& statusText)
{
    auto& window = link.window();
    if (!window.settings().serviceCommunicationDisabled) {
        return false;
    }
    link.enterState(LinkState::Service);
    window.setIndicator(Indicator::Lime);
    window.setStatus(statusText);
    return true;
}

std::optional<LinkManager::FirmwareVersion> LinkManager::askFirmwareVersion(bool buildRequired)
{
    const auto answer = link.Service_Query("?VI");
    if (!answer) {
        link.CommError();  // also after a refusal: a device that will not say its version is no use
        return std::nullopt;
    }
    const auto version = strictHexField(*answer, 0, 4);
    const auto build = strictHexField(*answer, 4, 4);
    if (!version || (buildRequired && !build)) {
        link.notifier().DebugMsg(QStringLiteral("Malformed answer to ?VI"));
        link.CommError();
        return std::nullopt;
    }
    return FirmwareVersion{*version, build ? std::optional<unsigned>(*build) : std::nullopt,
                           classifyFirmware(*version)};
}

void LinkManager::showUpdateOnly(unsigned version)
{
    link.window().setStatus(firmwareVersionMessage(version));
    link.window().setIndicator(Indicator::Orange);
}

void LinkManager::startService()
{
    link.enterState(LinkState::Service);
    QThread::msleep(kSettleMs);
    link.initialise_service();
}

void LinkManager::refuseVersion(unsigned version)
{
    link.window().setStatus(firmwareVersionMessage(version));
    link.window().setIndicator(Indicator::Black);
    link.enterState(LinkState::WrongVersion);
}

}  // namespace soltara::link
