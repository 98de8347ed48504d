#pragma once

#include <QString>

#include "config/configuration_remote_commands.h"
#include "config/ini_configuration.h"
#include "config/settings_dump.h"
#include "feature/feature_module.h"

class QWidget;

namespace soltara::config {

/// The configuration files: INI import and export of the parameter set, the settings dump and its
/// single-setting download, their buttons and dialogs, and the configuration remote commands.
class ConfigurationModule : public feature::FeatureModule
{
public:
    ConfigurationModule(const feature::ModuleContext& context, presentation::ParameterWalks& walks);

    void install(feature::Steps& steps) override;

    /// The handlers of "Import Config", "Export Config" and "Create File": a file dialog, then the file.
    void ImportIniConfig();
    void ExportIniConfig();
    void CreateFile_vexapar();

    /// The same without a dialog; each reports its own failure to the user.
    bool importConfigFrom(const QString& path);
    bool exportConfigTo(const QString& path);
    bool createSettingsDump(const QString& path);
    /// Exports a copy of the shown configuration to `path` without a message and without changing
    /// the file the window's import and export use; false (and `error`) when it could not.
    bool exportCopyTo(const QString& path, QString* error);

    IniConfiguration& iniConfiguration() { return ini; }

private:
    /// Shows a failure under `caption`; passes `done` on.
    bool reported(bool done, const char* caption, const QString& error);

    feature::ModuleContext context;
    IniConfiguration ini;
    SettingsDump dump;
    ConfigurationRemoteCommands remoteCommands;
};

}  // namespace soltara::config
