#pragma once

#include <QString>
#include <QStringList>

#include "feature/feature_module.h"
#include "feature/sub_commands.h"
#include "firmware/configuration_backup.h"
#include "firmware/firmware_update.h"
#include "firmware/firmware_update_state.h"
#include "firmware/firmware_view.h"

namespace soltara::firmware {

/// The firmware update: the step machine in the service cycle, the proposed file at start-up, the
/// "Browse" button, the configuration backup before a run and the remote command "Bootloader".
class FirmwareModule : public feature::FeatureModule
{
public:
    /// The setting that names the third folder the start-up looks for a firmware file in.
    static constexpr char kDefaultFolderKey[] = "firmware/defaultFolder";
    /// The settings of the run's wait limits, in seconds; each is raised to its shortest.
    static constexpr char kActivationTimeoutKey[] = "firmware/activationTimeout";
    static constexpr char kClearTimeoutKey[] = "firmware/clearTimeout";
    static constexpr char kVerifyTimeoutKey[] = "firmware/verifyTimeout";

    /// `exportConfiguration` writes the window's configuration to an INI file (the backup).
    FirmwareModule(const feature::ModuleContext& context, ConfigurationBackup::Export exportConfiguration);

    void install(feature::Steps& steps) override;

    /// Proposes a firmware file at start-up.
    void BootloaderPresetHexFile();
    /// "Browse": a file dialog, then the path box.
    void LoadHexFile();
    /// "Update" starts a run; while one runs the button reads "Cancel" and ends it.
    void button_UpdateDevice_Click();
    void TCPIF_Bootloader(const QStringList& fields);

    /// The user's data folder (where backups go), and the default firmware folder in it.
    static QString userDataFolder();
    QString defaultFirmwareFolder() const;

    FirmwareUpdate& update() { return firmwareUpdate; }
    FirmwareUpdateState& state() { return updateState; }

private:
    /// The wait limits of the settings.
    WaitLimits waitLimits() const;
    /// Puts `path` into the path box with its end in view and enables "Update".
    void choose(const QString& path);

    feature::ModuleContext context;
    feature::SubCommands remote;
    ConfigurationBackup backup;
    FirmwareUpdateState updateState;
    FirmwareUpdate firmwareUpdate;
    FirmwareView view;
    QString dialogFolder;  ///< where "Browse" opens; empty: the dialog's default
};

}  // namespace soltara::firmware
