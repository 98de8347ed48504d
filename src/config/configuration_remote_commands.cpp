/*
 * Answers the configuration commands that arrive as text fields through the dispatcher. The
 * constructor registers a handler for each command name, and each handler replies with a text such
 * as "OK" or an error. Import and export run to their end inside the handler. Write, read and
 * reset only raise a flag in the shared PendingActions, so the device work happens after the
 * handler has returned. The write command alone adds a deferred reply part, which looks at the
 * outcome of that later work.
 */
#include "config/configuration_remote_commands.h"

#include <utility>

#include <QDir>
#include <QFileInfo>

#include "common/pending_actions.h"
#include "config/ini_configuration.h"
#include "feature/command_dispatcher.h"
#include "feature/running_operations.h"
#include "link/device_link.h"
#include "presentation/parameter_walks.h"

namespace soltara::config {
namespace {

const QString kNeedsPath = QStringLiteral("the command needs a file path as field 1");

}  // namespace

// Apart from the choices, which are moved in, the collaborators are kept as references and must
// outlive this object. All three callbacks in the choices must be set, because calling an empty
// std::function throws std::bad_function_call.
ConfigurationRemoteCommands::ConfigurationRemoteCommands(
    feature::CommandDispatcher& commands, ConfigurationChoices windowChoices, PendingActions& pending,
    const link::DeviceLink& deviceLink, const feature::RunningOperations& longOperations,
    IniConfiguration& iniConfiguration, presentation::ParameterSet& parameterSet,
    const presentation::ParameterWalks& parameterWalks)
    : dispatcher(commands),
      actions(pending),
      link(deviceLink),
      operations(longOperations),
      ini(iniConfiguration),
      set(parameterSet),
      walks(parameterWalks),
      choices(std::move(windowChoices))
{
    // The number in each row is the count of fields the command requires. The handlers of the rows
    // with 1 read fields[1] without looking at the list's size, so a handler that starts to use a
    // field needs its row changed too.
    const struct
    {
        const char* name;
        feature::RequiredFields required;
        void (ConfigurationRemoteCommands::*handler)(const QStringList&);
    } table[] = {
        {"Import Config", {1, kNeedsPath}, &ConfigurationRemoteCommands::TCPIF_ImportConfig},
        {"Export Config", {1, kNeedsPath}, &ConfigurationRemoteCommands::TCPIF_ExportConfig},
        {"Write Config", {0, {}}, &ConfigurationRemoteCommands::TCPIF_WriteConfig},
        {"Read Config", {0, {}}, &ConfigurationRemoteCommands::TCPIF_ReadConfig},
        {"Reset", {0, {}}, &ConfigurationRemoteCommands::TCPIF_ResetTEC},
        {"Is Connected", {0, {}}, &ConfigurationRemoteCommands::TCPIF_IsConnected},
        {"Import Expert TMeas",
         {1, QStringLiteral("the command needs \"Yes\" or \"No\" as field 1")},
         &ConfigurationRemoteCommands::TCPIF_ExpertImportTMeas},
        {"IsFlashReady", {0, {}}, &ConfigurationRemoteCommands::TCPIF_IsFlashReady},
    };
    for (const auto& entry : table) {
        // The lambda keeps this object's address and a copy of the member pointer, since the table
        // is gone once the constructor returns. The object therefore has to stay at its address
        // for as long as the dispatcher can call the command.
        dispatcher.add(
            QLatin1String(entry.name), entry.required,
            [this, handler = entry.handler](const QStringList& fields) { (this->*handler)(fields); });
    }
}

void ConfigurationRemoteCommands::TCPIF_ImportConfig(const QStringList& fields)
{
    // A relative path is resolved against the current directory now, so the path stored in ini no
    // longer depends on it.
    const QString path = QFileInfo(fields[1]).absoluteFilePath();
    // Without this test a missing file would be answered with "OK", because IniDocument::load
    // turns it into an empty document and the import then succeeds without loading anything.
    if (!QFileInfo(path).isFile()) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR file does not exist"));
        return;
    }
    QString error;
    // The path must be accepted first: a rejected one leaves the previous path in ini, and the
    // short circuit keeps the import from running on that older file.
    if (!ini.setIniPath(path, &error) || !ini.importConfig(set, choices.guardMeasurementSettings(), &error)) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::exception(error));
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationRemoteCommands::TCPIF_ExportConfig(const QStringList& fields)
{
    const QFileInfo target(fields[1]);
    // Only the directory has to exist. A missing file is fine, as the export starts from an empty
    // document and creates it.
    if (!target.absoluteDir().exists()) {
        dispatcher.DuViTCP_AddTxMessage(QStringLiteral("ERROR Directory does not exist"));
        return;
    }
    QString error;
    if (!ini.setIniPath(target.absoluteFilePath(), &error) || !ini.exportConfig(set, &error)) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::exception(error));
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationRemoteCommands::TCPIF_WriteConfig(const QStringList&)
{
    actions.gbButton_WriteConfig_Clicked = true;
    // The write runs in the next pass, before the reply goes out: a value the device turned down
    // fails the reply although the link stays up.
    const std::uint64_t writesBefore = walks.lastWrite().number;
    dispatcher.addDeferredPart([this, writesBefore](const feature::LinkStatus& status) {
        const auto& written = walks.lastWrite();
        // The number tells whether a write has taken place since the command: with 4 before and 5
        // now, the refusals belong to this command. If it is still 4, the list comes from an older
        // write and only the link state is reported.
        if (status.serviceComOK && written.number > writesBefore && !written.refused.isEmpty()) {
            return feature::reply::exception(
                QStringLiteral("Write Configuration Error, the device refused ") +
                written.refused.join(QStringLiteral("; ")));
        }
        return feature::reply::ofLinkState(status);
    });
}

void ConfigurationRemoteCommands::TCPIF_ReadConfig(const QStringList&)
{
    // Unlike the write, no deferred part is added, so the reply tells nothing about values that
    // could not be read.
    actions.gbButton_ReadConfig_Clicked = true;
    dispatcher.DuViTCP_AddTxMessage(feature::reply::linkState());
}

void ConfigurationRemoteCommands::TCPIF_ResetTEC(const QStringList&)
{
    // Queued without a link, the reset would hit whichever device is plugged in next.
    if (!link.gbServiceComOK() && !link.gbBootloaderComOK()) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::noLink());
        return;
    }
    // The link is tested before this, so a command that meets both conditions is answered with the
    // missing link, not with busy.
    if (operations.running()) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::busy());
        return;
    }
    // "OK" means that the reset is queued, not that it has been done.
    actions.gbButton_Reset = true;
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationRemoteCommands::TCPIF_IsConnected(const QStringList&)
{
    // A pending reset takes precedence over the link state, whatever that state is.
    dispatcher.DuViTCP_AddTxMessage(link.DuViTCP_ResetIsPending() ? QStringLiteral("Reset is pending")
                                                                  : feature::reply::linkState());
}

void ConfigurationRemoteCommands::TCPIF_ExpertImportTMeas(const QStringList& fields)
{
    // The comparison is exact, so "yes" is answered as an unsupported field and leaves the guard
    // unchanged.
    const QString& choice = fields[1];
    if (choice == QLatin1String("Yes")) {
        // The sense is inverted: "Yes" asks to import the measurement settings, which means
        // switching off the guard that holds them back.
        choices.setGuardMeasurementSettings(false);
    } else if (choice == QLatin1String("No")) {
        choices.setGuardMeasurementSettings(true);
    } else {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::unsupportedField());
        return;
    }
    dispatcher.DuViTCP_AddTxMessage(QStringLiteral("OK"));
}

void ConfigurationRemoteCommands::TCPIF_IsFlashReady(const QStringList&)
{
    dispatcher.DuViTCP_AddTxMessage(choices.flashReady() ? QStringLiteral("Yes") : QStringLiteral("No"));
}

}  // namespace soltara::config
