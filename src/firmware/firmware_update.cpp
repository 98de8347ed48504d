/*
 * Runs a firmware update as a step machine that shares the service cycle with other work. start
 * only arms it; BootloaderRun then takes up to ten steps per pass through checking the file,
 * saving the backup, activating, clearing, downloading, verifying and booting. Each step sends at
 * most a few requests and leaves longer waits to later passes. `runActive` says whether a run
 * exists and `status` which step is next. Failures and cancels meet in BootloaderErrorSetState,
 * success ends in succeed, and all of them report through reportEnd.
 */
#include "firmware/firmware_update.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>

#include "common/file_reader.h"
#include "common/notifier.h"
#include "firmware/bootloader_flags.h"
#include "firmware/configuration_backup.h"
#include "firmware/firmware_update_state.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "presentation/parameter_set.h"

namespace soltara::firmware {
namespace {

// Bounds the time one pass spends here: a download pass sends at most ten requests, or 100 lines
// of the file.
constexpr int kStepsPerPass = 10;

// Control commands of "?BC".
constexpr std::uint32_t kReadFlags = 0;
constexpr std::uint32_t kActivate = 1;
constexpr std::uint32_t kClearMemory = 2;
constexpr std::uint32_t kBoot = 4;

constexpr char kSerialNumberLabel[] = "labelM_PAR_VER_HW_SERNR";

constexpr char kSuccessText[] =
    "New firmware successfully downloaded and verified.\nThe device is now decrypting and installing the new "
    "firmware.\nIt will automatically reboot after this. The communication is now interrupted.\nThis takes "
    "up to "
    "60s.\n\n!!! DO NOT INTERRUPT POWER !!!";

QString seconds(std::chrono::seconds limit) { return QString::number(limit.count()); }

/// The flag word at the start of an answer, or nothing when there is no answer or it has none.
std::optional<std::uint32_t> answeredFlags(const link::Result<std::string>& answer)
{
    // Only the first eight characters are read as the flag word.
    return answer ? link::strictHexField(*answer, 0, 8) : std::nullopt;
}

}  // namespace

WaitLimits WaitLimits::atLeastShortest() const
{
    const WaitLimits floor = shortest();
    // The values are filled in by position, so their order must follow the fields of WaitLimits.
    return {std::max(activation, floor.activation), std::max(clear, floor.clear),
            std::max(verify, floor.verify)};
}

// These words are part of the "Get Status" reply, so changing one changes what remote callers
// receive.
QString statusName(BootloaderDuViTcpStatuses status)
{
    switch (status) {
        case BootloaderDuViTcpStatuses::Idle:
            return QStringLiteral("Idle");
        case BootloaderDuViTcpStatuses::Running:
            return QStringLiteral("Running");
        case BootloaderDuViTcpStatuses::Successful:
            return QStringLiteral("Successful");
        case BootloaderDuViTcpStatuses::Error:
            return QStringLiteral("Error");
    }
    return QString();
}

// `configurationBackup` may be null, and then runs go without a backup. The limits are raised here
// as well, so a short limit from any caller has no effect. saveBackup uses the serial number entry
// without a test of its own and relies on the check below.
FirmwareUpdate::FirmwareUpdate(FirmwareUpdateState& updateState,
                               const presentation::ParameterSet& deviceConfiguration,
                               link::DeviceLink& deviceLink, Notifier& userNotifier, Clock& wallClock,
                               ConfigurationBackup* configurationBackup, WaitLimits waitLimits)
    : state(updateState),
      configuration(deviceConfiguration),
      link(deviceLink),
      notifier(userNotifier),
      clock(wallClock),
      backup(configurationBackup),
      limits(waitLimits.atLeastShortest())
{
    // Fails at start-up, not in the middle of a run.
    if (!configuration.find(QLatin1String(kSerialNumberLabel))) {
        throw std::invalid_argument(std::string("the configuration has no ") + kSerialNumberLabel);
    }
}

void FirmwareUpdate::BootloaderRun()
{
    for (int turn = 0; turn < kStepsPerPass; ++turn) {
        // Tested on each turn because a step can end the run; the remaining turns then do nothing.
        if (runActive) {
            BootloaderExec();
        }
    }
    if (!runActive) {
        state.statusText = QStringLiteral("Idle");
    }
    showRunState();
}

// Does one step for the current `status`. A step moves `status` on, leaves it to be repeated on
// the next turn, or ends the run and sets it back to OpenFile.
void FirmwareUpdate::BootloaderExec()
{
    switch (status) {
        case OpenFile:
            openFile();
            break;
        case Activate:
            setStatusText("Activate bootloader...");
            // Set before the request goes out, so that a failed activation also puts the pass
            // interval back.
            touchedDevice = true;
            // The activation limit counts from before the request. For clearing, the wait starts
            // after the answer, so the long request does not use up its limit.
            startWait();
            if (!BootloaderControl(kActivate)) {
                status = OpenFile;
                BootloaderErrorGeneral(QStringLiteral("Com error during activation."));
                return;
            }
            status = AwaitActive;  // the answer's flags are not examined
            break;
        case AwaitActive: {
            const auto active = pollFor(flag::kActive, "Com error during waiting for activation.",
                                        limits.activation, "The bootloader did not become active within");
            // Nothing and false both leave here: in the first case pollFor has already ended and
            // reported the run, in the second the same step polls again.
            if (!active.value_or(false)) {
                return;
            }
            setStatusText("Clearing update memory...");
            // Clearing the memory takes seconds before the device answers.
            link.CommSetTimeout(link::STimeout::Long);
            const bool cleared = BootloaderControl(kClearMemory).has_value();
            // Put back before the result is looked at, so the failure path does not keep the long
            // timeout.
            link.CommSetTimeout(link::STimeout::Normal);
            if (!cleared) {
                status = OpenFile;
                BootloaderErrorGeneral(QStringLiteral("Com error during clear memory."));
                return;
            }
            status = AwaitCleared;
            startWait();
            break;
        }
        case AwaitCleared:
            if (!pollFor(flag::kCleared, "Com error during clear memory.", limits.clear,
                         "The update memory was not cleared within")
                     .value_or(false)) {
                return;
            }
            // The transfer is bounded by the device's replies, not by the service timer.
            link.window().requestPassInterval(1);
            setStatusText("Downloading hex file...");
            // From here on the value counts lines, so the bar no longer just shows activity.
            state.progress.moving = false;
            showProgress();
            status = Download;
            break;
        case Download:
            downloadStep();
            break;
        case Verify: {
            if (!pollFor(flag::kVerified, "Com error during checking the update memory.", limits.verify,
                         "The device did not verify the downloaded application within")
                     .value_or(false)) {
                return;
            }
            // An answer with a flag word is enough; its bits are not examined. No poll follows,
            // because the device goes on to install and restart.
            if (!BootloaderControl(kBoot)) {
                status = OpenFile;
                BootloaderErrorGeneral(QStringLiteral("Com error during send boot command"));
                return;
            }
            succeed();
            break;
        }
        default:
            break;
    }
}

// Does all that can fail without the device: path, reading, format and backup, in that order.
// `status` is still OpenFile, so the failures here need not reset it.
void FirmwareUpdate::openFile()
{
    touchedDevice = false;
    const QString path = state.path;
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path)) {
        BootloaderErrorGeneral(QStringLiteral("Cannot open the chosen file."));
        return;
    }
    // The whole file is checked before anything reaches the device: a fault found halfway would
    // leave the device with its update memory cleared.
    QString error;
    // The run works on this copy in memory, so changes to the file on disk after this point do not
    // reach the device.
    auto content = readWholeFile(path, fileLimit::kFirmware, &error);
    if (!content) {
        BootloaderErrorGeneral(QStringLiteral("Cannot open the chosen file.\n") + error);
        return;
    }
    file = FirmwareFile::fromBytes(std::move(*content), QDir::toNativeSeparators(path), &error);
    if (!file) {
        BootloaderErrorGeneral(QStringLiteral("The chosen file is not a firmware file.\n") + error);
        return;
    }
    // Last of the checks, so an unusable file leaves no backup behind. saveBackup has already
    // reported its failure.
    if (!saveBackup()) {
        return;
    }
    FirmwareProgress& progress = state.progress;
    progress.completed = false;
    // Capped before the conversion, since a count above the largest int would not fit the signed
    // maximum.
    progress.maximum =
        static_cast<int>(std::min<std::uint32_t>(file->lineFeeds(), std::numeric_limits<int>::max()));
    progress.value = 0;
    progress.moving = true;
    showProgress();
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Running;
    status = Activate;
}

// True means the run may go on, with or without a backup; false only when a backup was tried and
// failed, and then the run has been ended here.
bool FirmwareUpdate::saveBackup()
{
    // Cleared first, so the success text cannot name the file of an earlier run. `lastBackup`
    // keeps its old value until a new backup succeeds.
    backupOfThisRun.clear();
    if (!backup) {
        return true;
    }
    // Going on without a backup keeps the update possible for a device that answers only through
    // its bootloader.
    if (!link.gbServiceComOK() || link.window().settings().serviceCommunicationDisabled) {
        notifier.DebugMsg(
            QStringLiteral("Firmware update without a configuration backup: the device's "
                           "configuration cannot be read over this connection."));
        return true;
    }
    QString error;
    const auto path =
        backup->save(configuration.find(QLatin1String(kSerialNumberLabel))->shown, clock.wallTime(), &error);
    if (!path) {
        BootloaderErrorGeneral(error);
        return false;
    }
    lastBackup = backupOfThisRun = *path;
    notifier.DebugMsg(
        QStringLiteral("Configuration backup saved to %1").arg(QDir::toNativeSeparators(*path)));
    return true;
}

// Sends one request per call. The call that finds the file at its end sends nothing and only
// switches to Verify.
void FirmwareUpdate::downloadStep()
{
    if (file->atEnd()) {
        // The content is no longer needed, and from here `file` is empty, so no later step may use
        // it.
        file.reset();
        setStatusText("Verify downloaded application...");
        state.progress.moving = true;
        showProgress();
        status = Verify;
        startWait();
        return;
    }
    const DownloadRequest request = file->nextRequest();
    // 25 lines that all end in a line feed go out as 10, 10 and 5 and add 10 + 10 + 4 = 24 of 25;
    // succeed fills in the rest.
    state.progress.value += request.progressSteps;
    showProgress();
    // A valid record has at least 11 characters, so less than four can only mean no data at all.
    if (request.data.size() < 4) {
        return;  // blank lines only: nothing worth sending
    }
    const auto flags = answeredFlags(link.BL_Query(request.payload()));
    if (!flags) {
        // BL_Query is called directly here, so this path has to note the link error that
        // BootloaderControl notes for the other requests.
        link.CommError();
        status = OpenFile;
        BootloaderErrorGeneral(QStringLiteral("Communication Timeout during downloading the hex file."));
        return;
    }
    // When this is true the run has ended and `file` is already empty.
    if (BootloaderCheckAndOutputErrors(*flags)) {
        status = OpenFile;
    }
}

// Asks once and does not wait itself; the step machine repeats the call. True means the bit is
// set, false means ask again, and nothing means the run has ended with its error reported.
std::optional<bool> FirmwareUpdate::pollFor(std::uint32_t bit, const char* comError,
                                            std::chrono::seconds limit, const char* late)
{
    const auto flags = BootloaderControl(kReadFlags);
    if (!flags) {
        status = OpenFile;
        BootloaderErrorGeneral(QLatin1String(comError));
        return std::nullopt;
    }
    // Errors win over the awaited bit: 0x14 holds kVerified and 0x10, and ends the run with the
    // CRC message.
    if (BootloaderCheckAndOutputErrors(*flags)) {
        status = OpenFile;
        return std::nullopt;
    }
    // Looked at before the time, so a bit that is first seen after the limit still counts.
    if ((*flags & bit) != 0) {
        return true;
    }
    if (clock.elapsedSince(waitStart) > limit) {
        status = OpenFile;
        BootloaderErrorGeneral(
            QStringLiteral("%1 %2 s.\nPlease 'Reset'.").arg(QLatin1String(late), seconds(limit)));
        return std::nullopt;
    }
    return false;
}

// Sends a command such as "?BC00000002" and returns the flag word unjudged. Without one it ends
// the run but reports nothing: the caller must reset `status` and call BootloaderErrorGeneral with
// its own text.
std::optional<std::uint32_t> FirmwareUpdate::BootloaderControl(std::uint32_t CMD)
{
    const auto flags = answeredFlags(link.BL_Query("?BC" + link::ulHex(CMD)));  // no flag word: no answer
    if (!flags) {
        BootloaderErrorSetState();
        link.CommError();
    }
    return flags;
}

// True means the run has been ended and reported, and the caller still has to set `status` back to
// OpenFile.
bool FirmwareUpdate::BootloaderCheckAndOutputErrors(std::uint32_t flags)
{
    const auto text = flagErrorText(flags);
    if (!text) {
        return false;
    }
    // Stored as it is, because flagErrorText has already put the heading in front.
    BootloaderDuViTcpErrorText = *text;
    BootloaderErrorSetState();
    reportEnd(QStringLiteral("Bootloader Error"), *text, true);
    return true;
}

void FirmwareUpdate::BootloaderErrorGeneral(const QString& text)
{
    // The run is marked as ended before the message goes out, so code that reacts to the message
    // finds no run active.
    BootloaderErrorSetState();
    BootloaderDuViTcpErrorText = generalErrorText(text);
    reportEnd(QStringLiteral("Bootloader Error"), BootloaderDuViTcpErrorText, true);
}

// Can run twice for one failure, first from BootloaderControl and then from
// BootloaderErrorGeneral, so it must stay harmless to repeat. It leaves `status` to its callers.
void FirmwareUpdate::BootloaderErrorSetState()
{
    // A run that never reached the device leaves the cycle as it was.
    if (touchedDevice) {
        // Takes back the short interval requested for the download.
        link.window().requestPassInterval(link.FTDI_GetTimeToWaitForUSB());
    }
    runActive = false;
    state.progress.completed = false;
    state.progress.value = 0;
    state.progress.moving = false;
    showProgress();
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Error;
    file.reset();
    showRunState();
}

bool FirmwareUpdate::running() const { return runActive; }

// Prepares a run without touching file or device; the work begins with the next BootloaderRun.
// Nothing returned means accepted. A refusal comes before any change, so the result of the last
// run stays readable.
std::optional<StartRefusal> FirmwareUpdate::start(bool messageBoxes)
{
    if (running()) {
        return StartRefusal::Busy;
    }
    // Either link will do: a device already waiting in its bootloader can be updated without the
    // service link.
    if (!link.gbServiceComOK() && !link.gbBootloaderComOK()) {
        return StartRefusal::NoLink;
    }
    gbBootloaderShowMessageBoxes = messageBoxes;
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Running;
    BootloaderDuViTcpErrorText.clear();
    state.progress = FirmwareProgress{};
    showProgress();
    status = OpenFile;
    runActive = true;
    showRunState();
    return std::nullopt;
}

std::optional<StartRefusal> FirmwareUpdate::startRemote(const QString& path)
{
    if (running()) {
        return StartRefusal::Busy;  // the running file stays in the box
    }
    const QString before = state.path;
    // Set before start, because the run reads its path from the state and start publishes it.
    state.path = path;
    const auto refused = start(false);
    if (refused) {
        // A refused request leaves the user's own choice in place.
        state.path = before;
    }
    return refused;
}

// Takes effect at once and sends nothing to the device. The run counts as failed, so "Get Status"
// reads "Error" with the text given here.
bool FirmwareUpdate::cancel()
{
    if (!running()) {
        return false;
    }
    // The clear has been sent once the run waits for it to finish or has gone past it.
    const bool cleared = status >= AwaitCleared;
    // Reset only after `cleared` was taken from it, otherwise a late cancel would look like an
    // early one. The comparison needs the enumerators to stand in the order of the run.
    status = OpenFile;
    BootloaderErrorGeneral(cleared ? QStringLiteral("The update was cancelled after the update memory was "
                                                    "cleared.\nThe device waits for a new update.")
                                   : QStringLiteral("The update was cancelled."));
    return true;
}

// Keeps the link free for the update by letting only the monitor poll through, once per
// kMonitorPeriod. A call that grants it starts a new period, so this is to be asked once per pass.
feature::PassPolls FirmwareUpdate::passPolls()
{
    if (!running()) {
        // Makes the first pass of the next run poll the monitor at once.
        lastMonitorPoll.reset();
        return feature::PassPolls::Everything;
    }
    const Clock::Monotonic now = clock.monotonicTime();
    if (!lastMonitorPoll || now - *lastMonitorPoll >= kMonitorPeriod) {
        // The period counts from the poll that was granted, so a late pass delays the next one and
        // causes no burst.
        lastMonitorPoll = now;
        return feature::PassPolls::MonitorOnly;
    }
    return feature::PassPolls::Nothing;
}

int FirmwareUpdate::progressPercent() const { return state.progress.percent(); }

void FirmwareUpdate::succeed()
{
    runActive = false;
    state.progress.completed = true;
    // The counted steps leave out the last line, so the bar is filled here.
    state.progress.value = state.progress.maximum;
    state.progress.moving = false;
    showProgress();
    QString text = QLatin1String(kSuccessText);
    // Empty when this run had no backup, and the text then promises no file.
    if (!backupOfThisRun.isEmpty()) {
        text += QStringLiteral(
                    "\n\nThe configuration was saved before the update to:\n%1\nTo restore it once the "
                    "device is back, use \"Import Config\" with this file, then \"Write Config\".")
                    .arg(QDir::toNativeSeparators(backupOfThisRun));
    }
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Successful;
    status = OpenFile;
    showRunState();
    // Comes last, so the success status is in place when the message is raised.
    reportEnd(QStringLiteral("Bootloader"), text, false);
}

// Message boxes are turned off only for a run started remotely. They are turned on again after the
// message, because showMessage still needs the setting of this run.
void FirmwareUpdate::reportEnd(const QString& caption, const QString& text, bool error)
{
    showMessage(caption, text, error);
    gbBootloaderShowMessageBoxes = true;
}

// Called in each pass, also without a run, and so keeps the shown state in step with `runActive`.
void FirmwareUpdate::showRunState()
{
    state.running = running();
    if (state.running) {
        state.updateEnabled = true;  // a run started remotely can be cancelled in the window
    }
    state.publish();
}

void FirmwareUpdate::setStatusText(const char* text)
{
    state.statusText = QLatin1String(text);
    state.publish();
}

void FirmwareUpdate::showProgress() { state.publish(); }

void FirmwareUpdate::showMessage(const QString& caption, const QString& text, bool error)
{
    if (gbBootloaderShowMessageBoxes) {
        notifier.showMessage(caption, text, error ? MessageIcon::Error : MessageIcon::Information);
    } else {
        // The text is copied because replace changes its string; the line breaks become blanks to
        // keep the debug entry on one line.
        notifier.DebugMsg(caption + QStringLiteral(": ") +
                          QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
}

}  // namespace soltara::firmware
