/*
 * Connects the configuration buttons, dialogs and steps to the INI file and settings dump objects.
 * A click asks for a file and hands the path to a method that also works without a dialog; that
 * method does the work and shows a message if it fails. The INI path is state kept in the shared
 * INI object, which the remote commands use too, so each import or export sets it first.
 */
#include "config/configuration_module.h"

#include <optional>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

#include "common/controls.h"
#include "common/notifier.h"
#include "feature/file_dialogs.h"
#include "feature/user_dialogs.h"
#include "presentation/parameter_set.h"

namespace soltara::config {
namespace {

/// The chosen file of a dialog, or nothing when it was cancelled or the name is too short to be one.
std::optional<QString> chooseFile(UserDialogs& dialogs, const char* dialogName)
{
    const std::optional<QString> path = dialogs.chooseFile(QLatin1String(dialogName));
    // Names of zero or one character are treated like a cancelled dialog, so callers have a single
    // case to skip.
    return path && path->size() >= 2 ? path : std::nullopt;
}

// Both buttons are looked up once, here, so a missing or wrongly typed one throws ControlError
// while the module is being built. The returned functions keep the bare pointers and query the
// live state at each call; the widgets must outlive them.
ConfigurationChoices windowChoices(const Controls& controls)
{
    auto* guard = controls.get<QAbstractButton>("checkBox_ImportExpertSettings");
    auto* reset = controls.get<QAbstractButton>("button_Reset");
    return {[guard] { return guard->isChecked(); }, [guard](bool checked) { guard->setChecked(checked); },
            [reset] { return reset->isEnabled(); }};
}

}  // namespace

// Members are built in the order they are declared: the context first, since the others take
// references from it, and the INI object before the remote commands that receive it. Reordering
// the declarations would hand over objects not yet built.
ConfigurationModule::ConfigurationModule(const feature::ModuleContext& moduleContext,
                                         presentation::ParameterWalks& walks)
    : context(moduleContext),
      dump(context.parameterSet, context.link, context.dialogs),
      remoteCommands(context.dispatcher, windowChoices(context.controls), context.actions, context.link,
                     context.operations, ini, context.parameterSet, walks)
{}

void ConfigurationModule::install(feature::Steps& steps)
{
    const auto onClick = [this](const char* buttonName, void (ConfigurationModule::*handler)()) {
        auto* button = context.controls.get<QPushButton>(buttonName);
        // The button is also the connection's context object, so the connection ends with it. The
        // handler holds this module's pointer, so the module must exist for as long as the button
        // can be clicked.
        QObject::connect(button, &QPushButton::clicked, button, [this, handler] { (this->*handler)(); });
    };
    onClick("button_ImportConfig", &ConfigurationModule::ImportIniConfig);
    onClick("button_ExportConfig", &ConfigurationModule::ExportIniConfig);
    onClick("button_create_vexaparFile", &ConfigurationModule::CreateFile_vexapar);

    // The text box is read when the step runs, not at installation, so the step sends what is
    // entered at that moment.
    steps.add("Send_vexapar_FileString", [this] {
        dump.Send_vexapar_FileString(
            context.controls.get<QLineEdit>("textBox_Send_vexapar_FileString")->text());
    });
    steps.add("EnableConfigFileButtons", [this] {
        context.controls.get<QPushButton>("button_ExportConfig")->setEnabled(true);
        context.controls.get<QPushButton>("button_create_vexaparFile")->setEnabled(true);
    });
}

void ConfigurationModule::ImportIniConfig()
{
    if (const auto path = chooseFile(context.dialogs, "openFileDialog_Ini")) {
        importConfigFrom(*path);
    }
}

void ConfigurationModule::ExportIniConfig()
{
    if (const auto path = chooseFile(context.dialogs, "saveFileDialog_Ini")) {
        exportConfigTo(*path);
    }
}

void ConfigurationModule::CreateFile_vexapar()
{
    if (const auto path = chooseFile(context.dialogs, "saveFileDialog_vexapar")) {
        createSettingsDump(*path);
    }
}

bool ConfigurationModule::importConfigFrom(const QString& path)
{
    QString error;
    const bool guard = context.controls.get<QAbstractButton>("checkBox_ImportExpertSettings")->isChecked();
    // The import runs only if the path was accepted, so a refused path leaves the parameter set
    // untouched by this call and its reason is the one shown.
    const bool done = ini.setIniPath(path, &error) && ini.importConfig(context.parameterSet, guard, &error);
    return reported(done, "Import Config", error);
}

bool ConfigurationModule::exportConfigTo(const QString& path)
{
    QString error;
    const bool done = ini.setIniPath(path, &error) && ini.exportConfig(context.parameterSet, &error);
    return reported(done, "Export Config", error);
}

bool ConfigurationModule::exportCopyTo(const QString& path, QString* error)
{
    // The window's path is saved because the export works through the same INI object.
    const QString windowPath = ini.iniPath();
    const bool done = ini.setIniPath(path, error) && ini.exportConfig(context.parameterSet, error);
    // Restored after failure as well as success. No error pointer is passed, so the reason from
    // the export stays in the caller's text.
    ini.setIniPath(windowPath);
    return done;
}

bool ConfigurationModule::createSettingsDump(const QString& path)
{
    QString error;
    const bool done = dump.CreateFile_vexapar(path, &error);
    return reported(done, "Create vexapar File", error);
}

// Success stays silent, and the result is handed back so that callers can report and return in one
// statement.
bool ConfigurationModule::reported(bool done, const char* caption, const QString& error)
{
    if (!done) {
        context.dialogs.showMessage(QLatin1String(caption), error, MessageIcon::Error);
    }
    return done;
}

}  // namespace soltara::config
