/*
 * Connects the firmware update to the rest of the program. The constructor builds the update from
 * the shared context and registers the remote sub-commands, which start, cancel or query a run;
 * install hooks the step machine into the service steps and the two buttons to their handlers. A
 * chosen file reaches the view through choose, a remote one goes straight to the update. Button
 * and remote command drive the same FirmwareUpdate, so one run at a time holds for both.
 */
#include "firmware/firmware_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "common/controls.h"
#include "common/notifier.h"
#include "feature/command_dispatcher.h"
#include "feature/file_dialogs.h"
#include "feature/running_operations.h"
#include "feature/user_dialogs.h"
#include "firmware/bootloader_flags.h"
#include "firmware/hex_file_preset.h"
#include "link/device_link.h"

namespace soltara::firmware {
namespace {

// Replaces the default wording of a failed check for this command.
QString duviException(const QString& what) { return QStringLiteral("DuVi Exception: ") + what; }

/// A limit of the settings in seconds; the default when the setting is missing or not a number.
std::chrono::seconds secondsSetting(const QSettings& settings, const char* key, std::chrono::seconds fallback)
{
    bool ok = false;
    const qlonglong value = settings.value(QLatin1String(key)).toLongLong(&ok);
    // Zero and negative numbers count as unusable too and give the default.
    return ok && value > 0 ? std::chrono::seconds(value) : fallback;
}

}  // namespace

// Members are built in the order the class declares them, whatever the order here. `context` has
// to come first because waitLimits reads the settings from it, and `backup` and `updateState` have
// to stand before `firmwareUpdate`, which receives both.
FirmwareModule::FirmwareModule(const feature::ModuleContext& moduleContext,
                               ConfigurationBackup::Export exportConfiguration)
    : context(moduleContext),
      remote(context.dispatcher, [this] { return context.link.gbServiceComOK(); },
             {&duviException,
              [](const QString& subCommand) {
                  return QStringLiteral("Unknown sub command: ") + feature::reply::text(subCommand);
              }}),
      backup(userDataFolder(), std::move(exportConfiguration)),
      firmwareUpdate(updateState, context.parameterSet, context.link, context.dialogs, context.clock, &backup,
                     waitLimits()),
      view(context.controls, updateState)
{
    // Needs::Link would be too strict here: it asks for the service link only, while the update
    // can also start over the bootloader link.
    remote.add(QStringLiteral("Start"), feature::SubCommands::Needs::Nothing, {QStringLiteral("file path")},
               [this](const QStringList& fields) {
                   // The update itself refuses a start without a link or while it runs.
                   const auto refused = firmwareUpdate.startRemote(fields.at(2));
                   // OK only says that the run was accepted. The file is opened in a later service
                   // pass, so a bad path shows up in "Get Status" and not in this reply.
                   context.dispatcher.DuViTCP_AddTxMessage(!refused ? feature::reply::ok()
                                                           : *refused == StartRefusal::Busy
                                                               ? feature::reply::busy()
                                                               : feature::reply::noLink());
               });
    remote.add(QStringLiteral("Cancel"), [this](const QStringList&) {
        context.dispatcher.DuViTCP_AddTxMessage(
            firmwareUpdate.cancel() ? feature::reply::ok() : QStringLiteral("ERROR not running"));
    });
    remote.add(QStringLiteral("Get Status"), [this](const QStringList&) {
        // Works on a copy, so the stored text keeps its line breaks.
        QString error = firmwareUpdate.BootloaderDuViTcpErrorText;
        // The pair is replaced before the single line feed, otherwise its carriage return would
        // stay behind. "Firmware Update Error\nThe update was cancelled." becomes "Firmware Update
        // Error. The update was cancelled."
        error.replace(QStringLiteral("\r\n"), QStringLiteral(". "))
            .replace(QLatin1Char('\n'), QStringLiteral(". "));
        context.dispatcher.DuViTCP_AddTxMessage(QStringLiteral("%1|%2|%3")
                                                    .arg(statusName(firmwareUpdate.BootloaderDuViTcpStatus),
                                                         QString::number(firmwareUpdate.progressPercent()),
                                                         feature::reply::text(error)));
    });
    remote.add(QStringLiteral("Get Backup"), [this](const QStringList&) {
        context.dispatcher.DuViTCP_AddTxMessage(
            feature::reply::text(QDir::toNativeSeparators(firmwareUpdate.lastBackupPath())));
    });
    context.dispatcher.add(QStringLiteral("Bootloader"),
                           [this](const QStringList& fields) { TCPIF_Bootloader(fields); });
    // The update is asked each time, so the entry needs no change when a run starts or ends.
    context.operations.add(QStringLiteral("a firmware update"), [this] { return firmwareUpdate.running(); });
}

void FirmwareModule::install(feature::Steps& steps)
{
    steps.add("BootloaderRun", [this] { firmwareUpdate.BootloaderRun(); });
    // Lets the update hold back other polls while it runs; passPolls decides anew at each call.
    steps.setPassPolls([this] { return firmwareUpdate.passPolls(); });
    steps.add("BootloaderPresetHexFile", [this] { BootloaderPresetHexFile(); });
    auto* browse = context.controls.get<QPushButton>("button_LoadHex");
    // The button is also the context object, so the connection goes when the button does. The
    // handler captures this module, which must therefore live as long as the button can be
    // clicked.
    QObject::connect(browse, &QPushButton::clicked, browse, [this] { LoadHexFile(); });
    auto* update = context.controls.get<QPushButton>("button_UpdateDevice");
    QObject::connect(update, &QPushButton::clicked, update, [this] { button_UpdateDevice_Click(); });
}

WaitLimits FirmwareModule::waitLimits() const
{
    const WaitLimits defaults;
    // A missing or unusable setting takes the default, and a usable one that is too small is
    // raised to the shortest limit.
    return WaitLimits{secondsSetting(context.settings, kActivationTimeoutKey, defaults.activation),
                      secondsSetting(context.settings, kClearTimeoutKey, defaults.clear),
                      secondsSetting(context.settings, kVerifyTimeoutKey, defaults.verify)}
        .atLeastShortest();
}

void FirmwareModule::button_UpdateDevice_Click()
{
    // cancel returns true only when it ended a run, so one click never cancels and starts again.
    // After false no run is active, which leaves a missing link as the refusal to report.
    if (firmwareUpdate.cancel()) {
        return;
    }
    if (firmwareUpdate.start(true) == StartRefusal::NoLink) {
        context.dialogs.showMessage(QStringLiteral("Bootloader Error"),
                                    generalErrorText(QStringLiteral("No device is connected.")),
                                    MessageIcon::Error);
    }
}

QString FirmwareModule::userDataFolder()
{
    // Qt builds this path from the organisation and application names, so they must be set before
    // the module is constructed.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString FirmwareModule::defaultFirmwareFolder() const
{
    // The fallback applies only when the key is missing; a key with an empty value gives an empty
    // folder.
    return context.settings
        .value(QLatin1String(kDefaultFolderKey), QDir(userDataFolder()).filePath("firmware"))
        .toString();
}

void FirmwareModule::BootloaderPresetHexFile()
{
    const HexFilePreset preset =
        presetHexFile(QCoreApplication::applicationDirPath(), defaultFirmwareFolder());
    // Kept even when no file was found, so "Browse" still opens in the proposed folder.
    dialogFolder = preset.dialogFolder;
    if (!preset.file.isEmpty()) {
        choose(preset.file);
    }
}

void FirmwareModule::LoadHexFile()
{
    // The folder of the firmware file chosen last wins over the start-up proposal's.
    const std::optional<QString> path =
        context.dialogs.chooseFile(QStringLiteral("openFileDialog_hex"), dialogFolder);
    // Cancelling leaves both the chosen file and the proposed folder as they were.
    if (!path) {
        return;
    }
    choose(*path);
    // Emptied only after a choice, which hands later dialogs over to their own remembered folder.
    dialogFolder.clear();
}

void FirmwareModule::choose(const QString& path)
{
    view.showChosenFile(QDir::toNativeSeparators(path));
    // A run ending does not clear this, so the same file can be sent again.
    updateState.updateEnabled = true;
    updateState.publish();
}

void FirmwareModule::TCPIF_Bootloader(const QStringList& fields) { remote.run(fields); }

}  // namespace soltara::firmware
