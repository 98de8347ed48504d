#pragma once

#include <QString>

#include "feature/feature_module.h"
#include "monitor/monitor_history_model.h"

class QWidget;

namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::monitor {

/// The monitor history of the "Monitor Data Logger" group: a row of the monitored values per
/// logging interval, kept in memory up to a bound from the user's settings, exported to CSV.
class MonitorHistoryModule : public feature::FeatureModule
{
public:
    /// The user setting that bounds the history, in rows.
    static constexpr const char* kMaxRowsKey = "monitor/historyRows";
    /// The most rows the setting may ask for: three days at one row per second. A day of the 65
    /// columns takes about 45 MB, so the history stays within about 135 MB, and an export of it
    /// (built whole in memory before it is written) within a few hundred.
    static constexpr std::size_t kMaxRowsLimit = 3 * 86400;

    explicit MonitorHistoryModule(const feature::ModuleContext& context);

    void install(feature::Steps& steps) override;

    /// The step of the 500 ms timer: a row when the logging interval has passed.
    void CSV_SaveMonitorData_Run();
    /// One value of the row being written; the column is added when it is new.
    void CSV_SaveMonitorValueToMonitorTable(const QString& column, const QString& value);
    /// "Set": takes the typed logging interval in seconds.
    void CSV_ChangeLogInterval();
    /// The export button: a save dialog, then the file.
    void ExportCSV();
    /// Writes the rows to `path`; false (after telling the user) when it could not be written.
    bool CSV_DataTableToCSVFile(const QString& path, bool exportAll);
    /// "Clear Data": the rows go, the columns stay.
    void CSV_ClearData();

    const MonitorHistoryModel& model() const { return model_; }
    const MonitorHistory& history() const { return model_.history(); }

private:
    /// The logging interval in use, in seconds.
    int loggingInterval() const;
    /// "Keeps the newest N rows (<span> at <interval>)": how far back the history reaches.
    void showBound();

    feature::ModuleContext context;
    MonitorHistoryModel model_;
    bool started = false;
    int LastSecond = -1;
    int LogInterval = 0;
};

}  // namespace soltara::monitor
