#include "firmware/firmware_update.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "common/clock.h"
#include "common/controls.h"
#include "common/notifier.h"
#include "common/pending_actions.h"
#include "firmware/bootloader_flags.h"
#include "firmware/configuration_backup.h"
#include "link/answer_reader.h"
#include "link/frame_codec.h"
#include "link/routing.h"

namespace soltara::firmware {
namespace {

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

/// The flag word at the start of the last answer, or nothing when it is not one.
std::optional<std::uint32_t> answeredFlags(const link::DeviceLink& link)
{
    return link::strictHexField(link.answerPayload(), 0, 8);
}

}  // namespace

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

FirmwareUpdate::FirmwareUpdate(const Controls& windowControls, link::DeviceLink& deviceLink,
                               Notifier& userNotifier, PendingActions& pendingActions, Clock& wallClock,
                               ConfigurationBackup* configurationBackup)
    : controls(windowControls),
      link(deviceLink),
      notifier(userNotifier),
      actions(pendingActions),
      clock(wallClock),
      backup(configurationBackup),
      textBox_BootloaderPath(controls.get<QLineEdit>("textBox_BootloaderPath")),
      label_BootloaderStatus(controls.get<QLabel>("label_BootloaderStatus")),
      progressBar_Bootloader(controls.get<QProgressBar>("progressBar_Bootloader"))
{
    controls.get<QLabel>(kSerialNumberLabel);  // fails at start-up, not in the middle of a run
}

void FirmwareUpdate::BootloaderRun()
{
    for (int turn = 0; turn < kStepsPerPass; ++turn) {
        if (actions.gbButton_Bootloader) {
            BootloaderExec();
        }
    }
    if (!actions.gbButton_Bootloader) {
        label_BootloaderStatus->setText(QStringLiteral("Idle"));
    }
}

void FirmwareUpdate::BootloaderExec()
{
    switch (status) {
        case OpenFile:
            openFile();
            break;
        case Activate:
            setStatusText("Activate bootloader...");
            if (!BootloaderControl(kActivate)) {
                status = OpenFile;
                BootloaderErrorGeneral(QStringLiteral("Com error during activation."));
                return;
            }
            status = AwaitActive;  // the answer's flags are not examined
            break;
        case AwaitActive: {
            const auto active = pollFor(flag::kActive, "Com error during waiting for activation.");
            if (!active.value_or(false)) {
                return;
            }
            setStatusText("Clearing update memory...");
            // Clearing the memory takes seconds before the device answers.
            link.CommSetTimeout(link::STimeout::Long);
            const bool cleared = BootloaderControl(kClearMemory).has_value();
            link.CommSetTimeout(link::STimeout::Normal);
            if (!cleared) {
                status = OpenFile;
                BootloaderErrorGeneral(QStringLiteral("Com error during clear memory."));
                return;
            }
            status = AwaitCleared;
            break;
        }
        case AwaitCleared:
            if (!pollFor(flag::kCleared, "Com error during clear memory.").value_or(false)) {
                return;
            }
            // The transfer is bounded by the device's replies, not by the service timer.
            link.window().setTimerInterval(1);
            setStatusText("Downloading hex file...");
            marquee = false;
            showProgress();
            status = Download;
            break;
        case Download:
            downloadStep();
            break;
        case Verify: {
            if (!pollFor(flag::kVerified, "Com error during checking the update memory.").value_or(false)) {
                return;
            }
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

void FirmwareUpdate::openFile()
{
    const QString path = textBox_BootloaderPath->text();
    if (!source.FirmwareSource_fopen(path)) {
        BootloaderErrorGeneral(QStringLiteral("Cannot open the chosen file."));
        return;
    }
    QByteArray content;
    while (!source.FirmwareSource_IsEndOfFile()) {
        content.append(source.FirmwareSource_fgetc());
    }
    source.FirmwareSource_fseek(0);
    // A line that cannot go out in one request is refused before anything reaches the device.
    QString error;
    file = FirmwareFile::fromBytes(std::move(content), QDir::toNativeSeparators(path), &error);
    if (!file) {
        BootloaderErrorGeneral(error);
        return;
    }
    if (!saveBackup()) {
        return;
    }
    completed = false;
    progressMaximum =
        static_cast<int>(std::min<std::uint32_t>(file->lineFeeds(), std::numeric_limits<int>::max()));
    progressValue = 0;
    marquee = true;
    showProgress();
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Running;
    status = Activate;
}

bool FirmwareUpdate::saveBackup()
{
    backupOfThisRun.clear();
    if (!backup) {
        return true;
    }
    if (!link.gbServiceComOK || link.window().disableServiceCommunication()) {
        notifier.DebugMsg(
            QStringLiteral("Firmware update without a configuration backup: the device's "
                           "configuration cannot be read over this connection."));
        return true;
    }
    QString error;
    const auto path =
        backup->save(controls.get<QLabel>(kSerialNumberLabel)->text(), clock.wallTime(), &error);
    if (!path) {
        BootloaderErrorGeneral(error);
        return false;
    }
    lastBackup = backupOfThisRun = *path;
    notifier.DebugMsg(
        QStringLiteral("Configuration backup saved to %1").arg(QDir::toNativeSeparators(*path)));
    return true;
}

void FirmwareUpdate::downloadStep()
{
    if (file->atEnd()) {
        source.FirmwareSource_fclose();
        setStatusText("Verify downloaded application...");
        marquee = true;
        showProgress();
        status = Verify;
        return;
    }
    const DownloadRequest request = file->nextRequest();
    progressValue += request.progressSteps;
    showProgress();
    if (request.data.size() < 4) {
        return;  // blank lines only: nothing worth sending
    }
    std::optional<std::uint32_t> flags;
    if (link.query(link::Route::Bootloader, request.payload()) == link::Outcome::Ok) {
        flags = answeredFlags(link);
    }
    if (!flags) {
        link.CommError();
        status = OpenFile;
        BootloaderErrorGeneral(QStringLiteral("Communication Timeout during downloading the hex file."));
        return;
    }
    if (BootloaderCheckAndOutputErrors(*flags)) {
        status = OpenFile;
    }
}

std::optional<bool> FirmwareUpdate::pollFor(std::uint32_t bit, const char* comError)
{
    const auto flags = BootloaderControl(kReadFlags);
    if (!flags) {
        status = OpenFile;
        BootloaderErrorGeneral(QLatin1String(comError));
        return std::nullopt;
    }
    if (BootloaderCheckAndOutputErrors(*flags)) {
        status = OpenFile;
        return std::nullopt;
    }
    return (*flags & bit) != 0;
}

std::optional<std::uint32_t> FirmwareUpdate::BootloaderControl(std::uint32_t CMD)
{
    std::optional<std::uint32_t> flags;
    if (link.query(link::Route::Bootloader, "?BC" + link::ulHex(CMD)) == link::Outcome::Ok) {
        flags = answeredFlags(link);  // an answer without a flag word is no answer
    }
    if (!flags) {
        BootloaderErrorSetState();
        link.CommError();
    }
    return flags;
}

bool FirmwareUpdate::BootloaderCheckAndOutputErrors(std::uint32_t flags)
{
    const auto text = flagErrorText(flags);
    if (!text) {
        return false;
    }
    BootloaderDuViTcpErrorText = *text;
    showMessage(QStringLiteral("Bootloader Error"), *text, true);
    BootloaderErrorSetState();
    return true;
}

void FirmwareUpdate::BootloaderErrorGeneral(const QString& text)
{
    BootloaderErrorSetState();
    BootloaderDuViTcpErrorText = generalErrorText(text);
    showMessage(QStringLiteral("Bootloader Error"), BootloaderDuViTcpErrorText, true);
}

void FirmwareUpdate::BootloaderErrorSetState()
{
    link.window().setTimerInterval(link.FTDI_GetTimeToWaitForUSB());
    actions.gbButton_Bootloader = false;
    completed = false;
    progressValue = 0;
    marquee = false;
    showProgress();
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Error;
    source.FirmwareSource_fclose();
    file.reset();
}

void FirmwareUpdate::startRemote(const QString& path)
{
    textBox_BootloaderPath->setText(path);
    gbBootloaderShowMessageBoxes = false;
    actions.gbButton_Bootloader = true;
}

int FirmwareUpdate::progressPercent() const
{
    if (progressMaximum <= 0) {
        return completed ? 100 : 0;
    }
    return static_cast<int>(std::llround(progressValue * 100.0 / progressMaximum));
}

void FirmwareUpdate::succeed()
{
    actions.gbButton_Bootloader = false;
    completed = true;
    progressValue = progressMaximum;
    marquee = false;
    showProgress();
    QString text = QLatin1String(kSuccessText);
    if (!backupOfThisRun.isEmpty()) {
        text += QStringLiteral(
                    "\n\nThe configuration was saved before the update to:\n%1\nTo restore it once the "
                    "device is back, use \"Import Config\" with this file, then \"Write Config\".")
                    .arg(QDir::toNativeSeparators(backupOfThisRun));
    }
    showMessage(QStringLiteral("Bootloader"), text, false);
    BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Successful;
    status = OpenFile;
}

void FirmwareUpdate::setStatusText(const char* text) { label_BootloaderStatus->setText(QLatin1String(text)); }

void FirmwareUpdate::showProgress()
{
    if (marquee) {
        progressBar_Bootloader->setRange(0, 0);  // Qt's moving bar
    } else if (progressMaximum <= 0) {
        progressBar_Bootloader->setRange(0, 1);
        progressBar_Bootloader->setValue(completed ? 1 : 0);
    } else {
        progressBar_Bootloader->setRange(0, progressMaximum);
        progressBar_Bootloader->setValue(std::min(progressValue, progressMaximum));
    }
}

void FirmwareUpdate::showMessage(const QString& caption, const QString& text, bool error)
{
    if (gbBootloaderShowMessageBoxes) {
        notifier.showMessage(caption, text, error ? MessageIcon::Error : MessageIcon::Information);
    } else {
        notifier.DebugMsg(caption + QStringLiteral(": ") +
                          QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
}

}  // namespace soltara::firmware
