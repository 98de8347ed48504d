/*
 * Answers the remote commands for importing, exporting, reading and writing the configuration, for
 * reset and for a few status questions. The constructor registers one handler per command name
 * with the dispatcher, which calls it with the fields of that command. Import and export run at
 * once inside the handler, while read, write and reset only raise a flag in the shared
 * PendingActions for other code to act on. Each handler adds exactly one reply part on every path,
 * so a station can match answers to commands by their order.
 */
#include "remote/configuration_commands.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>

#include "common/controls.h"
#include "common/pending_actions.h"
#include "config/ini_configuration.h"
#include "link/routing.h"
#include "presentation/binding_walk.h"
#include "remote/command_dispatcher.h"

namespace soltara::remote {
namespace {

// Added as plain text; the dispatcher replaces it with the link state when the reply is finished,
// not when the command runs.
const QString kPlaceholder = QLatin1String(kLinkStatePlaceholder);
const QString kUnsupportedField = QStringLiteral("Error Field 1 Parameter not supported");

QString missingField() { return QStringLiteral("ERROR Exception: the command needs a file path as field 1"); }

}  // namespace

ConfigurationCommands::ConfigurationCommands(CommandDispatcher& commands, const Controls& controls,
                                             PendingActions& pending, const link::DeviceLink& deviceLink,
                                             config::IniConfiguration& iniConfiguration,
                                             presentation::BindingWalk& bindingWalk)
    : dispatcher(commands),
      actions(pending),
      link(deviceLink),
      ini(iniConfiguration),
      walk(bindingWalk),
      checkBox_ImportExpertSettings(
          controls.get<QAbstractButton>(QStringLiteral("checkBox_ImportExpertSettings"))),
      button_Reset(controls.get<QAbstractButton>(QStringLiteral("button_Reset")))
{
    // To add a command, add a row here and a handler with the same signature. Names must match
    // exactly, including case and blanks.
    const struct
    {
        const char* name;
        void (ConfigurationCommands::*handler)(const QStringList&);
    } table[] = {
        {"Import Config", &ConfigurationCommands::TCPIF_ImportConfig},
        {"Export Config", &ConfigurationCommands::TCPIF_ExportConfig},
        {"Write Config", &ConfigurationCommands::TCPIF_WriteConfig},
        {"Read Config", &ConfigurationCommands::TCPIF_ReadConfig},
        {"Reset", &ConfigurationCommands::TCPIF_ResetTEC},
        {"Is Connected", &ConfigurationCommands::TCPIF_IsConnected},
        {"Import Expert TMeas", &ConfigurationCommands::TCPIF_ExpertImportTMeas},
        {"IsFlashReady", &ConfigurationCommands::TCPIF_IsFlashReady},
    };
    for (const auto& entry : table) {
        // The handler pointer is copied into the lambda, since the table ends with the
        // constructor. The captured object must outlive the dispatcher's use of it.
        dispatcher.add(QLatin1String(entry.name), [this, handler = entry.handler](const QStringList& fields) {
            (this->*handler)(fields);
        });
    }
}

void ConfigurationCommands::TCPIF_ImportConfig(const QStringList& fields)
{
    // The argument is fields[1], so a list with fewer than two fields has no path to read.
    if (fields.size() < 2) {
        dispatcher.DuViTCP_AddTxMessage(missingField());
        return;
    }
    // A relative path is resolved against the working directory of the program.
    const QString path = QFileInfo(fields[1]).absoluteFilePath();
    // Also turns away a directory, which exists but is not a file.
    if (!QFileInfo(path).isFile()) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR file does not exist"));
        return;
    }
    QString error;
    // The path must be set before the import reads from it; if setting it fails, the import is
    // skipped and the error text is from the first step.
    if (!ini.setIniPath(path, &error) || !ini.importConfig(walk, &error)) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR Exception: ") + error);
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationCommands::TCPIF_ExportConfig(const QStringList& fields)
{
    if (fields.size() < 2) {
        dispatcher.DuViTCP_AddTxMessage(missingField());
        return;
    }
    const QFileInfo target(fields[1]);
    // Only the directory has to exist. The target may be a new file, and one that already exists
    // is not refused.
    if (!target.absoluteDir().exists()) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR Directory does not exist"));
        return;
    }
    QString error;
    if (!ini.setIniPath(target.absoluteFilePath(), &error) || !ini.exportConfig(walk, &error)) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR Exception: ") + error);
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationCommands::TCPIF_WriteConfig(const QStringList&)
{
    // Nothing is written yet, so the reply tells the link state and not the result of the write.
    // PendingWritesGuard may still lower this flag if another device connects first.
    actions.gbButton_WriteConfig_Clicked = true;
    dispatcher.DuViTCP_AddTxMessage(kPlaceholder);
}

void ConfigurationCommands::TCPIF_ReadConfig(const QStringList&)
{
    actions.gbButton_ReadConfig_Clicked = true;
    dispatcher.DuViTCP_AddTxMessage(kPlaceholder);
}

void ConfigurationCommands::TCPIF_ResetTEC(const QStringList&)
{
    actions.gbButton_Reset = true;
    // "OK" confirms the request only; the reset has not happened when this part is added.
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationCommands::TCPIF_IsConnected(const QStringList&)
{
    // A pending reset takes precedence over the link state, so a station can tell a restart from a
    // lost connection.
    dispatcher.DuViTCP_AddTxMessage(link.DuViTCP_ResetIsPending ? QStringLiteral("Reset is pending")
                                                                : kPlaceholder);
}

void ConfigurationCommands::TCPIF_ExpertImportTMeas(const QStringList& fields)
{
    // value(1) gives an empty string when the field is missing, which then ends in the unsupported
    // reply instead of an access out of range. The comparison is exact, so "yes" is refused too.
    const QString choice = fields.value(1);
    if (choice == QLatin1String("Yes")) {
        checkBox_ImportExpertSettings->setChecked(false);
    } else if (choice == QLatin1String("No")) {
        checkBox_ImportExpertSettings->setChecked(true);
    } else {
        dispatcher.DuViTCP_AddTxMessage(kUnsupportedField);
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationCommands::TCPIF_IsFlashReady(const QStringList&)
{
    // The answer follows the enabled state of the reset button, so code that enables or disables
    // this button for other reasons changes what stations are told. Qt also reports a button as
    // disabled while its parent widget is disabled.
    dispatcher.DuViTCP_AddTxMessage(button_Reset->isEnabled() ? QStringLiteral("Yes") : QStringLiteral("No"));
}

}  // namespace soltara::remote
