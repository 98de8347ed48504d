#pragma once

#include <QString>
#include <QStringList>

#include "feature/feature_module.h"
#include "feature/sub_commands.h"
#include "monitor/debug_log_file.h"
#include "monitor/realtime_csv_log.h"
#include "monitor/recorder.h"
#include "monitor/recorder_cache.h"
#include "monitor/recorder_state.h"
#include "monitor/recorder_view.h"

class QWidget;

namespace soltara::monitor {

/// The device's recorder and the logs: the acquisition in every service pass, the real-time CSV log,
/// the debug log file, and the remote command "DSO".
class RecorderModule : public feature::FeatureModule
{
public:
    /// The recorder's record-mode setting, written by "DSO|SET RECORD MODE".
    static constexpr std::uint32_t kRecordModeParameter = 52309;
    /// "DSO|GET ALL DATA" sends at most this many of the newest points.
    static constexpr int kRemotePoints = 1000;

    explicit RecorderModule(const feature::ModuleContext& context);

    void install(feature::Steps& steps) override;

    /// "Start Logging" of the real-time log: a save dialog, then the file.
    void DSO_CsvStartLogging();
    void TCPIF_DSO(const QStringList& fields);
    /// Closes the logs with everything written; the program is closing.
    void closeLogs();

    RecorderCache& cache() { return recorderCache; }
    const RecorderState& state() const { return recorderState; }
    Recorder& recorder() { return dsoRecorder; }
    RealtimeCsvLog& realtimeLog() { return csvLog; }
    DebugLogFile& debugLog() { return debugLogFile; }

private:
    void remoteSetRecordMode(const QStringList& fields);
    void remoteAllData();

    feature::ModuleContext context;
    feature::SubCommands remote;
    RecorderCache recorderCache;
    RecorderState recorderState;
    RealtimeCsvLog csvLog;
    Recorder dsoRecorder;
    DebugLogFile debugLogFile;
    RecorderView view;
};

}  // namespace soltara::monitor
