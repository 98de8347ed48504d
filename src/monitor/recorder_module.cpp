/*
 * Wires the recorder's parts together and ties them to the service steps, the window's buttons and
 * the remote command "DSO". Samples go from the acquisition step into one shared cache, which the
 * real-time log and the remote data reply read, while progress goes into one shared state. The
 * constructor registers the remote commands; the steps and button handlers are added only by
 * install, so acquisition is not hooked up before that call.
 */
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
#include "feature/user_dialogs.h"
#include "link/device_link.h"
#include "params/parameter_commands.h"

namespace soltara::monitor {

// The real-time log and the recorder keep references to the cache and the state, and members are
// built in the header's order, so those two must stay declared first there.
RecorderModule::RecorderModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      remote(context.dispatcher, [this] { return context.link.gbServiceComOK(); }),
      csvLog(context.dialogs, recorderCache, recorderState),
      dsoRecorder(context.parameterSet, context.link, context.dialogs, context.clock, recorderCache, csvLog,
                  recorderState),
      debugLogFile(context.parameterSet, recorderState, context.dialogs, context.clock,
                   QCoreApplication::applicationFilePath(),
                   QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)),
      view(context.controls, recorderState)
{
    remote.add(QStringLiteral("SET RECORD MODE"),
               [this](const QStringList& fields) { remoteSetRecordMode(fields); });
    remote.add(QStringLiteral("GET ALL DATA"), [this](const QStringList&) { remoteAllData(); });
    context.dispatcher.add(QStringLiteral("DSO"), [this](const QStringList& fields) { TCPIF_DSO(fields); });
}

void RecorderModule::install(feature::Steps& steps)
{
    steps.add("DSO_Run", [this] { dsoRecorder.DSO_Run(); });
    steps.add("Debug_WriteMonitorDataToFile", [this] { debugLogFile.Debug_WriteMonitorDataToFile(); });
    steps.add("CloseLogFiles", [this] { closeLogs(); });

    // The button is also the connection's context object, so Qt drops the connection when the
    // button is destroyed. The handlers capture this module, which must therefore outlive the last
    // click.
    const auto onClick = [this](const char* name, auto handler) {
        auto* button = context.controls.get<QPushButton>(name);
        QObject::connect(button, &QPushButton::clicked, button, [button, handler] { handler(button); });
    };
    onClick("button_DSO_StartLogging", [this](QPushButton*) { DSO_CsvStartLogging(); });
    onClick("button_DSO_StopLogging", [this](QPushButton*) { csvLog.DSO_CsvStopLogging(); });
    onClick("button_StartLogFile", [this](QPushButton*) { debugLogFile.open_new_file(); });
    onClick("button_StopLogFile", [this](QPushButton*) { debugLogFile.Stop_Log_file(); });
}

// Without a chosen path the log is not touched, so one already running goes on.
void RecorderModule::DSO_CsvStartLogging()
{
    if (const std::optional<QString> path = context.dialogs.chooseFile(QStringLiteral("saveFileDialog_CSV"),
                                                                       {}, QStringLiteral("Real Time Log"))) {
        csvLog.DSO_CsvStartLogging(*path);
    }
}

void RecorderModule::closeLogs()
{
    csvLog.DSO_CsvStopLogging();
    debugLogFile.Stop_Log_file();
}

void RecorderModule::TCPIF_DSO(const QStringList& fields) { remote.run(fields); }

void RecorderModule::remoteSetRecordMode(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    // The command and its sub-command fill fields 0 and 1, so "DSO|SET RECORD MODE|1" has its mode
    // in field 2. With only two fields nothing is read past the end and the exception reply goes
    // out.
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
}

void RecorderModule::remoteAllData()
{
    auto& dispatcher = context.dispatcher;
    // These pointers lead into the ring and hold only until the cache changes, so the reply is
    // completed before returning.
    std::vector<const sDSO_CachePoint*> points(kRemotePoints);
    const int count = recorderCache.DSO_GetNewestData(points, kRemotePoints);
    if (count == 0) {
        return;  // no reply part at all
    }
    QString part = feature::reply::linkState() + QLatin1Char('|');
    // With two points a channel gives "a;b|", and the reply is the link state, a bar and six such
    // lists. Three points whose middle one lacks the channel give "a;;c|".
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
}

}  // namespace soltara::monitor
