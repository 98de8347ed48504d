/*
 * Moves a device connection forward one step per call: each step does its work through the hooks
 * or the link, then stores the step the next call will run. The usual path is open, identify,
 * check the version, then serve or allow updates only. While connected, a pass merely watches a
 * flag that DeviceLink::CommError() clears, and a cleared flag leads back to opening or
 * identifying. Steps that fail are not retried within a call, so the interval between passes sets
 * the retry pace.
 */
#include "link/link_manager.h"

#include <QThread>

#include "common/notifier.h"
#include "common/number_format.h"
#include "link/answer_reader.h"
#include "link/device_link.h"

namespace soltara::link {
namespace {

// The device needs a moment after the version check before it takes service requests.
constexpr unsigned long kSettleMs = 100;
constexpr int kReopenAfterUpdateOnlyLostMs = 500;

}  // namespace

// The switch reads `step` after startPass(), so a restartAt() made in that hook already decides
// what this pass runs. In the Search and NextCandidate cases the result is assigned after the hook
// returns and would overwrite a restartAt() made inside it.
void LinkManager::advance()
{
    startPass();
    switch (step) {
        case ConnectionStep::Search:
            step = searchDevices() ? ConnectionStep::Open : ConnectionStep::Search;
            return;
        // When the list is used up, the next pass searches again, so devices plugged in meanwhile
        // can be found.
        case ConnectionStep::NextCandidate:
            step = selectNextDevice() ? ConnectionStep::Open : ConnectionStep::Search;
            return;
        case ConnectionStep::Open:
            afterOpening(open());
            return;
        case ConnectionStep::WaitOpen:
            afterOpening(pollOpening());
            return;
        case ConnectionStep::Identify:
            identify();
            return;
        case ConnectionStep::CheckVersion:
            checkVersion();
            return;
        case ConnectionStep::Serving:
            superviseService();
            return;
        case ConnectionStep::UpdateOnly:
            superviseUpdateOnly();
            return;
        // The step is left unchanged, so the address task runs again on each pass.
        case ConnectionStep::SetAddressMode:
            link.window().SetAddressFeature();
            return;
    }
}

// Takes the result of both open() and pollOpening(), so a first attempt and a later poll lead to
// the same steps. A poll that is still pending stays in WaitOpen.
void LinkManager::afterOpening(Opening opening)
{
    switch (opening) {
        case Opening::Opened:
            step = ConnectionStep::Identify;
            link.enterState(LinkState::Connected);
            return;
        case Opening::Pending:
            step = ConnectionStep::WaitOpen;
            return;
        case Opening::Failed:
            step = searchesDevices() ? ConnectionStep::NextCandidate : ConnectionStep::Open;
            return;
    }
}

// Address setting is tested first and so wins over disabled service communication. Both tests
// return before the identification is asked.
void LinkManager::identify()
{
    if (enterAddressMode()) {
        step = ConnectionStep::SetAddressMode;
        return;
    }
    if (serveWithoutService(serviceDisabledText())) {
        step = ConnectionStep::Serving;
        link.CommSetTimeout(STimeout::Normal);
        return;
    }
    const auto answer = askIdentification();
    // Silence makes a single device reopen its transport, while a wrong text further down only
    // repeats the question on the open one.
    if (!answer) {
        identificationMissing();
        step = searchesDevices() ? ConnectionStep::NextCandidate : ConnectionStep::Open;
        return;
    }
    const auto identification = QString::fromLatin1(answer->data(), static_cast<qsizetype>(answer->size()));
    // Latin-1 maps each byte to one character, so this compares the first 20 bytes of the answer.
    // A shorter answer is compared whole, and text after position 20 does not affect the match.
    if (identification.left(20) == QLatin1String(ExpectedFirmwareId)) {
        identified(identification);
        step = ConnectionStep::CheckVersion;
        return;
    }
    identificationWrong(identification);
    // A single device that says the wrong thing is asked again every pass.
    step = searchesDevices() ? ConnectionStep::NextCandidate : ConnectionStep::Identify;
}

void LinkManager::checkVersion()
{
    prepareVersionCheck();
    const auto firmware = askFirmwareVersion(showsVersion());
    // askFirmwareVersion() has already called CommError() here, so only the step remains to be
    // set.
    if (!firmware) {
        step = ConnectionStep::Open;
        return;
    }
    const unsigned v = firmware->version;
    // The build number may be dereferenced because the same showsVersion() condition made it
    // required above; the hook must give the same answer both times. A version of 312 is passed on
    // as 3.12.
    if (showsVersion()) {
        link.window().showFirmwareVersion(numfmt::formatFixed(v * 0.01, 2),
                                          QString::number(*firmware->buildNumber));
    }
    switch (firmware->versionClass) {
        case FirmwareClass::Supported:
            // The speed is switched before service starts, so the start steps already run at the
            // new speed and a device lost in the switch never enters Serving.
            if (!switchSpeed()) {
                step = ConnectionStep::Open;
                return;
            }
            // If a start step ends in CommError(), gbServiceComOK is cleared and the next pass,
            // already in Serving, notices the loss.
            step = ConnectionStep::Serving;
            startService();
            return;
        case FirmwareClass::UpdateOnly:
            showUpdateOnly(v);
            if (!switchSpeed()) {
                step = ConnectionStep::Open;
                return;
            }
            step = ConnectionStep::UpdateOnly;
            link.enterState(LinkState::UpdateOnly);
            settleIntoUpdateOnly();
            return;
        case FirmwareClass::TooOld:
        case FirmwareClass::TooNew:
            refuseVersion(v);  // the link stays open and the next pass asks again
            return;
    }
}

// A device that restarts on request keeps its open transport and is only identified again;
// otherwise the transport is reopened after the link's own pause.
void LinkManager::superviseService()
{
    if (link.gbServiceComOK()) {
        return;
    }
    if (keepDeviceOverRestart()) {
        // CommError() cleared the connection flags although the transport stayed open, so the
        // state is entered again before the device is asked anything.
        link.enterState(LinkState::Connected);
        step = ConnectionStep::Identify;
        return;
    }
    step = ConnectionStep::Open;
    link.window().requestPassInterval(reopenAfterServiceLostMs());
}

void LinkManager::superviseUpdateOnly()
{
    if (link.gbBootloaderComOK()) {
        return;
    }
    step = ConnectionStep::Open;
    link.window().requestPassInterval(kReopenAfterUpdateOnlyLostMs);
}

// Enters the Service state without startService(), so neither the settling pause nor the
// start-of-service steps run on this path.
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
    // Characters 0 to 3 hold the version and 4 to 7 the build: "01380005" gives 0x0138 = 312, thus
    // version 3.12, and build 5.
    const auto version = strictHexField(*answer, 0, 4);
    const auto build = strictHexField(*answer, 4, 4);
    // An unreadable build number is tolerated when it is not required and is then returned as
    // absent.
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
    // Blocks the thread that runs the pass; the start steps must stay after it.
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
