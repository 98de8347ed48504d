#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "firmware/firmware_file.h"
#include "firmware/firmware_source.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace soltara {
class Clock;
class Controls;
class Notifier;
struct PendingActions;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}

namespace soltara::firmware {

class ConfigurationBackup;

/// Outcome of the current or last run, as the remote interface reports it.
enum class BootloaderDuViTcpStatuses { Idle = 0, Running = 1, Successful = 2, Error = 3 };

/// "Idle", "Running", "Successful" or "Error".
QString statusName(BootloaderDuViTcpStatuses status);

/// A firmware update: the step machine that hands the file to the device's bootloader, its
/// progress bar and status text, and the errors it reports. The device checks, decrypts and installs
/// the image; the run only cuts the file into requests and turns the flag words into messages.
class FirmwareUpdate
{
public:
    /// Steps of `BootloaderExec`.
    enum Step : int {
        OpenFile = 0,
        Activate = 1,
        AwaitActive = 2,
        AwaitCleared = 3,
        Download = 4,
        Verify = 5
    };

    /// `backup` may be null: runs then save no configuration first.
    FirmwareUpdate(const Controls& controls, link::DeviceLink& link, Notifier& notifier,
                   PendingActions& actions, Clock& clock, ConfigurationBackup* backup);

    /// Up to ten steps while the run flag is set; "Idle" once it is clear.
    void BootloaderRun();
    /// One step of the machine.
    void BootloaderExec();

    /// Sends a control command; the reply's flag word, or nothing when the query failed (the link's
    /// error handling has run then).
    std::optional<std::uint32_t> BootloaderControl(std::uint32_t CMD);
    /// Reports the first error of a flag word; true when there was one.
    bool BootloaderCheckAndOutputErrors(std::uint32_t flags);
    /// Reports an error that did not come from a flag word.
    void BootloaderErrorGeneral(const QString& text);
    void BootloaderErrorSetState();

    /// The remote start: the path, no more message boxes, the run flag.
    void startRemote(const QString& path);

    /// Progress as a whole percentage of the bar's maximum; a file without line feeds reads 0 while
    /// it runs and 100 once it succeeded.
    int progressPercent() const;
    int step() const { return status; }
    /// The configuration saved by the last run that saved one; empty before.
    const QString& lastBackupPath() const { return lastBackup; }

    bool gbBootloaderShowMessageBoxes = true;
    BootloaderDuViTcpStatuses BootloaderDuViTcpStatus = BootloaderDuViTcpStatuses::Idle;
    QString BootloaderDuViTcpErrorText;

private:
    void openFile();
    /// Saves the configuration before step 1 when the device's configuration can be read; false
    /// when it could not be written (the run has stopped then).
    bool saveBackup();
    void downloadStep();
    /// Polls the flag word; the wanted bit, or nothing when the poll failed or reported an error
    /// (the run has stopped then, with `comError` when it failed).
    std::optional<bool> pollFor(std::uint32_t bit, const char* comError);
    void succeed();
    void setStatusText(const char* text);
    void showProgress();
    void showMessage(const QString& caption, const QString& text, bool error);

    const Controls& controls;
    link::DeviceLink& link;
    Notifier& notifier;
    PendingActions& actions;
    Clock& clock;
    ConfigurationBackup* backup;
    QLineEdit* textBox_BootloaderPath;
    QLabel* label_BootloaderStatus;
    QProgressBar* progressBar_Bootloader;

    int status = OpenFile;
    FirmwareSource source;
    std::optional<FirmwareFile> file;
    QString lastBackup;
    QString backupOfThisRun;

    // The bar's logical state: Qt shows a moving bar for a range of 0..0, so the maximum is kept here.
    int progressMaximum = 100;
    int progressValue = 0;
    bool marquee = false;
    bool completed = false;  ///< the last run succeeded
};

}  // namespace soltara::firmware
