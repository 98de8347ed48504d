#include "monitor/recorder_module.h"

#include <vector>

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>

#include "common/controls.h"
#include "common/number_format.h"
#include "feature/command_dispatcher.h"
#include "feature/file_dialogs.h"
#include "params/parameter_commands.h"

namespace soltara::monitor {

RecorderModule::RecorderModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      csvLog(context.controls, context.notifier, recorderCache),
      dsoRecorder(context.controls, context.link, context.notifier, context.clock, recorderCache, csvLog),
      debugLogFile(context.controls, context.notifier, context.clock, QCoreApplication::applicationFilePath(),
                   QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
{
    context.dispatcher.add(QStringLiteral("DSO"), [this](const QStringList& fields) { TCPIF_DSO(fields); });
}

void RecorderModule::install(feature::ServiceTasks& tasks, feature::StartupHooks& hooks)
{
    tasks.DSO_Run = [this] { dsoRecorder.DSO_Run(); };
    tasks.Debug_WriteMonitorDataToFile = [this] { debugLogFile.Debug_WriteMonitorDataToFile(); };
    hooks.CloseLogFiles = [this] { closeLogs(); };

    const auto onClick = [this](const char* name, auto handler) {
        auto* button = context.controls.get<QPushButton>(name);
        QObject::connect(button, &QPushButton::clicked, button, [button, handler] { handler(button); });
    };
    onClick("button_DSO_StartLogging",
            [this](QPushButton* button) { DSO_CsvStartLogging(button->window()); });
    onClick("button_DSO_StopLogging", [this](QPushButton*) { csvLog.DSO_CsvStopLogging(); });
    onClick("button_StartLogFile", [this](QPushButton*) { debugLogFile.open_new_file(); });
    onClick("button_StopLogFile", [this](QPushButton*) { debugLogFile.Stop_Log_file(); });
}

void RecorderModule::DSO_CsvStartLogging(QWidget* dialogParent)
{
    auto dialog = makeFileDialog(QStringLiteral("saveFileDialog_CSV"), dialogParent, context.settings);
    dialog->selectFile(QStringLiteral("Real Time Log"));
    if (const std::optional<QString> path = runFileDialog(*dialog, context.settings)) {
        csvLog.DSO_CsvStartLogging(*path);
    }
}

void RecorderModule::closeLogs()
{
    csvLog.DSO_CsvStopLogging();
    debugLogFile.Stop_Log_file();
}

void RecorderModule::TCPIF_DSO(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    if (fields.size() < 2) {
        dispatcher.DuViTCP_AddTxMessage(
            feature::reply::exception(QStringLiteral("the sub-command is missing")));
        return;
    }
    const QString& command = fields.at(1);
    if (command == QLatin1String("SET RECORD MODE")) {
        const auto mode = fields.size() > 2 ? numfmt::parseRegionalInt32(fields.at(2)) : std::nullopt;
        if (!mode) {
            dispatcher.DuViTCP_AddTxMessage(
                feature::reply::exception(QStringLiteral("the record mode is not a whole number")));
            return;
        }
        // A lost link answers "ERROR COM" through the placeholder; a refusal keeps the link.
        const auto written = context.parameters.writeVexa(kRecordModeParameter, 1, *mode);
        dispatcher.DuViTCP_AddTxMessage(!written && !written.failure().endsLink()
                                            ? feature::reply::exception(written.failure().text())
                                            : feature::reply::linkState());
    } else if (command == QLatin1String("GET ALL DATA")) {
        std::vector<const sDSO_CachePoint*> points(kRemotePoints);
        const int count = recorderCache.DSO_GetNewestData(points, kRemotePoints);
        if (count == 0) {
            return;  // no reply part at all
        }
        QString part = feature::reply::linkState() + QLatin1Char('|');
        for (std::size_t channel = 0; channel < sDSO_CachePoint::kChannels; ++channel) {
            for (int i = 0; i < count; ++i) {
                if (i > 0) {
                    part += QLatin1Char(';');
                }
                // A value the device could not deliver is left empty: every list keeps one place
                // per point.
                const sDSO_CachePoint& point = *points[static_cast<std::size_t>(i)];
                if (point.dataIsSet[channel]) {
                    part += numfmt::formatGeneralFloat(point.data[channel]);
                }
            }
            part += QLatin1Char('|');
        }
        dispatcher.DuViTCP_AddTxMessage(part);
    } else {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::unsupportedField());
    }
}

}  // namespace soltara::monitor
