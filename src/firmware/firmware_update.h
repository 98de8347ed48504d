#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QString>

#include "common/clock.h"
#include "feature/steps.h"
#include "firmware/firmware_file.h"

namespace soltara {
class Clock;
class Notifier;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::firmware {

class ConfigurationBackup;
class FirmwareUpdateState;

/// How long a run waits for the device's flags: the activation (step 2), the cleared update memory
/// (step 3, from the clear's answer on) and the verification (step 5). Past a limit the run ends.
struct WaitLimits
{
    std::chrono::seconds activation{60};
    std::chrono::seconds clear{120};
    std::chrono::seconds verify{120};

    /// The shortest limits a setting may ask for: what the device may take at most, with margin.
    static WaitLimits shortest()
    {
        return {std::chrono::seconds(10), std::chrono::seconds(40), std::chrono::seconds(30)};
    }
    /// Each limit raised to its shortest.
    WaitLimits atLeastShortest() const;
};

/// Why a start was refused.
enum class StartRefusal { Busy, NoLink };

/// Outcome of the current or last run, as the remote interface reports it.
enum class BootloaderDuViTcpStatuses { Idle = 0, Running = 1, Successful = 2, Error = 3 };

/// "Idle", "Running", "Successful" or "Error".
QString statusName(BootloaderDuViTcpStatuses status);

/// A firmware update: the step machine that hands the file to the device's bootloader, its
/// progress and status text (in its `FirmwareUpdateState`), and the errors it reports. The device checks,
/// decrypts and installs the image; the run only cuts the file into requests and turns the flag words into
/// messages.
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

    /// The monitored values are read this often while a run polls the device.
    static constexpr std::chrono::seconds kMonitorPeriod{1};

    /// A run sends the file `state.path` names and reports in `state`; the backup is named after the
    /// serial number in `configuration`. `backup` may be null: runs then save no configuration first.
    FirmwareUpdate(FirmwareUpdateState& state, const presentation::ParameterSet& configuration,
                   link::DeviceLink& link, Notifier& notifier, Clock& clock, ConfigurationBackup* backup,
                   WaitLimits limits = {});

    /// Up to ten steps while a run is under way; "Idle" once it has ended.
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

    /// Starts a run of the file in `state.path` with a fresh status ("Running", no error text, no
    /// progress); `messageBoxes` holds for this run only. Refused while a run is active or without
    /// a link: nothing is kept for a later one.
    std::optional<StartRefusal> start(bool messageBoxes);
    /// The remote start: `path` becomes the file to send, no message boxes for this run.
    std::optional<StartRefusal> startRemote(const QString& path);
    /// Ends a running run at once (no request is needed); false when none runs.
    bool cancel();
    bool running() const;

    /// What else a service pass may poll beside a run: everything when none runs, else the
    /// monitored values once per kMonitorPeriod and nothing more.
    feature::PassPolls passPolls();

    /// Progress as a whole percentage of the bar's maximum.
    int progressPercent() const;
    int step() const { return status; }
    /// The configuration saved by the last run that saved one; empty before.
    const QString& lastBackupPath() const { return lastBackup; }
    const WaitLimits& waitLimits() const { return limits; }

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
    std::optional<bool> pollFor(std::uint32_t bit, const char* comError, std::chrono::seconds limit,
                                const char* late);
    /// The next wait starts now.
    void startWait() { waitStart = clock.monotonicTime(); }
    void succeed();
    /// The run's last message; message boxes are back on for the next run after it.
    void reportEnd(const QString& caption, const QString& text, bool error);
    /// Whether a run is on, for "Update" or "Cancel" and the file fixed while a run uses it.
    void showRunState();
    void setStatusText(const char* text);
    /// Announces a change of the progress.
    void showProgress();
    void showMessage(const QString& caption, const QString& text, bool error);

    FirmwareUpdateState& state;
    const presentation::ParameterSet& configuration;
    link::DeviceLink& link;
    Notifier& notifier;
    /// A run is under way: set by its start, cleared by its end (success, error or cancel).
    bool runActive = false;
    Clock& clock;
    ConfigurationBackup* backup;
    WaitLimits limits;

    int status = OpenFile;
    std::optional<FirmwareFile> file;
    /// A request of this run reached the device: an error then slows the cycle to the reconnect wait.
    bool touchedDevice = false;
    Clock::Monotonic waitStart{};
    std::optional<Clock::Monotonic> lastMonitorPoll;
    QString lastBackup;
    QString backupOfThisRun;
};

}  // namespace soltara::firmware
