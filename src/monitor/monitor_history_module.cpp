/*
 * Samples the monitored parameters into a bounded table once per logging interval and exports that
 * table as CSV on request. install registers the sampling step and connects the buttons. The step
 * counts changes of the clock's second until the interval is reached, then starts a row, fills it
 * from the parameter set and appends it. The interval is held only as the text of
 * label_MonitorLoggingInterval: "Set" writes it, and the sampling step and the bound text read it
 * back.
 */
#include "monitor/monitor_history_module.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStringList>

#include "common/clock.h"
#include "common/controls.h"
#include "common/file_writer.h"
#include "common/notifier.h"
#include "common/number_format.h"
#include "feature/file_dialogs.h"
#include "feature/user_dialogs.h"
#include "presentation/parameter_set.h"

namespace soltara::monitor {
namespace {

/// The rows the user's setting asks for, within 1 and the limit; a value it cannot use is named on
/// the debug output with what is kept instead.
std::size_t maxRowsSetting(QSettings& settings, Notifier& notifier)
{
    const QVariant stored = settings.value(QLatin1String(MonitorHistoryModule::kMaxRowsKey));
    if (!stored.isValid()) {
        return MonitorHistory::kDefaultMaxRows;
    }
    constexpr auto kLimit = MonitorHistoryModule::kMaxRowsLimit;
    bool whole = false;
    const qlonglong rows = stored.toLongLong(&whole);
    bool number = false;
    const double value = stored.toDouble(&number);
    // The second reading as a double catches text that is numeric but no 64-bit integer. With the
    // limit of 259200, "300000" is caught as a whole number and "1e6" as a double, and both give
    // the limit. "12.5" is not above it and falls through to the default below, as do "0" and
    // "abc".
    if (whole ? rows > static_cast<qlonglong>(kLimit) : number && value > static_cast<double>(kLimit)) {
        notifier.DebugMsg(QStringLiteral("Monitor history: %1 = %2 is above the limit of %3 rows; the "
                                         "newest %3 are kept")
                              .arg(QLatin1String(MonitorHistoryModule::kMaxRowsKey), stored.toString())
                              .arg(kLimit));
        return kLimit;
    }
    if (!whole || rows < 1) {
        notifier.DebugMsg(QStringLiteral("Monitor history: %1 = \"%2\" is no number of rows from 1 to %3; "
                                         "the newest %4 are kept")
                              .arg(QLatin1String(MonitorHistoryModule::kMaxRowsKey), stored.toString())
                              .arg(kLimit)
                              .arg(MonitorHistory::kDefaultMaxRows));
        return MonitorHistory::kDefaultMaxRows;
    }
    return static_cast<std::size_t>(rows);
}

/// A span of time in its units, the zero ones left out: "45 s", "90 min" ... "1 h 56 min 40 s",
/// "24 h", "72 h"; beyond three days in days and hours: "7 d", "180 d 12 h".
QString spanText(std::uint64_t seconds)
{
    constexpr std::uint64_t kMinute = 60;
    constexpr std::uint64_t kHour = 60 * kMinute;
    constexpr std::uint64_t kDay = 24 * kHour;
    if (seconds == 0) {
        return QStringLiteral("0 s");
    }
    QStringList parts;
    std::uint64_t rest = seconds;
    // Exactly three days (259200 s) still read "72 h", while one second more gives "3 d 1 s".
    if (seconds > 3 * kDay) {
        parts << QStringLiteral("%1 d").arg(rest / kDay);
        rest %= kDay;
    }
    const std::pair<std::uint64_t, const char*> units[] = {{kHour, "h"}, {kMinute, "min"}, {1, "s"}};
    // Each unit takes its whole share and leaves the remainder to the next: 7000 s give 1 h with
    // 3400 s left, then 56 min with 40 s left.
    for (const auto& [unit, name] : units) {
        if (rest >= unit) {
            parts << QStringLiteral("%1 %2").arg(rest / unit).arg(QLatin1String(name));
            rest %= unit;
        }
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// The settings and dialogs are read through the member context, so context must stay declared
// before model_, as members are initialised in the order of their declaration.
MonitorHistoryModule::MonitorHistoryModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext), model_(maxRowsSetting(context.settings, context.dialogs))
{}

void MonitorHistoryModule::install(feature::Steps& steps)
{
    steps.add("CSV_SaveMonitorData_Run", [this] { CSV_SaveMonitorData_Run(); });

    showBound();

    // The button is also the receiver of its connection, which therefore ends with the button and
    // not with this module. The handlers capture this module, so it has to outlive the buttons.
    const auto onClick = [this](const char* name, auto handler) {
        auto* button = context.controls.get<QPushButton>(name);
        QObject::connect(button, &QPushButton::clicked, button, [button, handler] { handler(button); });
    };
    onClick("button_SetMonitorlogIntervall", [this](QPushButton*) { CSV_ChangeLogInterval(); });
    onClick("button_ExportLoggedDataToCSV", [this](QPushButton*) { ExportCSV(); });
    onClick("button_ClearMonitorData", [this](QPushButton*) { CSV_ClearData(); });
}

void MonitorHistoryModule::CSV_SaveMonitorData_Run()
{
    const QDateTime now = context.clock.wallTime();
    // The first call puts "Time" in front of all other columns, even when a long interval delays
    // the first row.
    if (!started) {
        started = true;
        model_.addColumn(QStringLiteral("Time"));
    }
    const int second = now.time().second();
    // Several calls within one second count once. What is counted are changes of the second, so a
    // stall from second 10 to second 14 adds one to LogInterval, not four.
    if (second == LastSecond) {
        return;
    }
    LastSecond = second;
    ++LogInterval;
    // With an interval of 3 the row is written at the third change of second. The interval is read
    // anew each time, so if the count stands at 8 when it is shortened to 5, the next change of
    // second writes a row.
    if (LogInterval < loggingInterval()) {
        return;
    }
    LogInterval = 0;
    model_.startRow(now);
    const presentation::ParameterSet& set = context.parameterSet;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const presentation::ParameterEntry& entry = set.at(i);
        if (entry.binding->kind == presentation::EntryKind::Monitored) {
            const char* name = entry.binding->accessibleName;
            // An entry without an accessible name gets a column beginning with "_", which the CSV
            // leaves out unless all values are exported.
            CSV_SaveMonitorValueToMonitorTable(
                name ? QString::fromUtf8(name) : QStringLiteral("_") + entry.name(), entry.fullValue);
        }
    }
    model_.appendRow();
    context.controls.get<QLabel>("label_Logger_AnzEntries")
        ->setText(QString::number(model_.history().rowCount()));
}

void MonitorHistoryModule::CSV_SaveMonitorValueToMonitorTable(const QString& column, const QString& value)
{
    model_.setValue(column, value);
}

void MonitorHistoryModule::CSV_ChangeLogInterval()
{
    auto* box = context.controls.get<QLineEdit>("textBox_MonitorLoggingInterval");
    // Text that does not parse sets the interval to 1 and stays in the box; a parsed number is
    // taken and the box emptied. Values below 1, such as 0 or -5, also become 1.
    int interval = 1;
    if (const auto typed = numfmt::parseRegionalInt32(box->text())) {
        interval = *typed;
        box->clear();
    }
    context.controls.get<QLabel>("label_MonitorLoggingInterval")
        ->setText(QString::number(std::max(interval, 1)));
    // Must follow the label's update, because the interval is read back from that label.
    showBound();
}

int MonitorHistoryModule::loggingInterval() const
{
    bool ok = false;
    const int interval = context.controls.get<QLabel>("label_MonitorLoggingInterval")->text().toInt(&ok);
    // A label without a valid integer counts as one second, so the interval is at least 1 whatever
    // the text.
    return ok ? std::max(interval, 1) : 1;
}

void MonitorHistoryModule::showBound()
{
    const std::size_t rows = model_.history().maxRows();
    // Widened to 64 bits because rows times interval can exceed 32 bits. For 86400 rows at 5 s the
    // product is 432000 s, shown as "5 d at 5 s".
    const auto interval = static_cast<std::uint64_t>(loggingInterval());
    context.controls.get<QLabel>("label_MonitorHistoryBound")
        ->setText(QStringLiteral("Keeps the newest %1 rows (%2 at %3)")
                      .arg(rows)
                      .arg(spanText(rows * interval), spanText(interval)));
}

void MonitorHistoryModule::ExportCSV()
{
    // When no path comes back, nothing is written and no message appears.
    if (const std::optional<QString> path = context.dialogs.chooseFile(
            QStringLiteral("saveFileDialog_CSV"), {}, QStringLiteral("Monitor History"))) {
        CSV_DataTableToCSVFile(*path,
                               context.controls.get<QCheckBox>("checkBox_ExportAllValuesToCSV")->isChecked());
    }
}

bool MonitorHistoryModule::CSV_DataTableToCSVFile(const QString& path, bool exportAll)
{
    if (writeWholeFile(path, model_.history().toCsv(exportAll))) {
        return true;
    }
    // The user is told here, which is why ExportCSV can ignore the result.
    context.dialogs.showMessage(QStringLiteral("Data Export"), QStringLiteral("Target File is not writable!"),
                                MessageIcon::Error);
    return false;
}

// LogInterval is left as it is, so the next row comes when it would have come without the
// clearing.
void MonitorHistoryModule::CSV_ClearData() { model_.clearRows(); }

}  // namespace soltara::monitor
