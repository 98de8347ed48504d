// The monitor history in the whole program: the 500 ms step on a manual clock, the logging
// interval, the monitored entries as columns and values, export, clearing and the bound.
#include <gtest/gtest.h>

#include <chrono>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "app/device_services.h"
#include "monitor/monitor_history_module.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

using namespace std::chrono_literals;

// The manual clock starts here and moves only when a test advances it, so the expected row times
// can be written out: 14:07:12 is the start plus three seconds of steps.
const QDateTime kStart(QDate(2024, 3, 5), QTime(14, 7, 9));

// The thirteen names without a leading underscore, in the order in which the export must write
// them. Tests compare the whole header with this list, so its order matters as much as its names.
const QStringList kMainColumns = {"Time",
                                  "CH 1 Object Temperature",
                                  "CH 1 Target Object Temperature",
                                  "CH 1 (Ramp) Nominal Temperature",
                                  "CH 1 Thermal Power Model Current",
                                  "CH 1 Actual Output Current",
                                  "CH 1 Actual Output Voltage",
                                  "CH 1 PID Control Variable",
                                  "Driver Input Voltage",
                                  "Device Temperature",
                                  "Error Number",
                                  "Error Instance",
                                  "Error Parameter"};

// Runs the complete program without a device. A test calls the module's step itself instead of
// waiting for the timer, so history, labels and export can be checked at exact clock times.
// Derived fixtures change the settings through the constructor's hook.
class MonitorHistoryProgram : public ::testing::Test
{
protected:
    // The hook captures this and hands over the fixture's clock, so the form reads the manual
    // time. The caller's own adjustment runs after that and can therefore override anything set
    // here. It is captured by value because the hook may outlive the constructor's argument.
    explicit MonitorHistoryProgram(const std::function<void(Form1Settings&)>& adjust = {})
        : f(64, [this, adjust](Form1Settings& settings) {
              settings.clock = clock;
              if (adjust) {
                  adjust(settings);
              }
          })
    {}

    // The default locale decides how numbers are read and shown, so it is pinned to a decimal
    // point whatever the machine uses. The fixture's constructor has already built the program by
    // the time SetUp runs.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // QLocale's default belongs to the whole process. Without this reset a locale chosen by one
    // test would carry over into the tests that follow.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    monitor::MonitorHistoryModule& module()
    {
        return f.form->deviceServices().module<monitor::MonitorHistoryModule>();
    }
    const monitor::MonitorHistory& history() { return module().history(); }
    QString text(const char* name) const { return f.get<QLabel>(name)->text(); }

    /// The 500 ms timer's steps over `seconds`.
    void run(int seconds)
    {
        // Two steps make one second, and the clock moves before each step. The last step therefore
        // lands exactly on the full second: run(1) steps at +0.5 s and at +1.0 s.
        for (int k = 0; k < 2 * seconds; ++k) {
            clock->advance(500ms);
            module().CSV_SaveMonitorData_Run();
        }
    }

    // The Time column of all kept rows, oldest first. Comparing the whole list also catches a
    // missing, doubled or surplus row.
    QStringList rowTimes()
    {
        QStringList times;
        for (std::size_t row = 0; row < history().rowCount(); ++row) {
            times << history().text(row, history().columnIndex("Time"));
        }
        return times;
    }

    QString cell(std::size_t row, const char* column)
    {
        return history().text(row, history().columnIndex(QString::fromLatin1(column)));
    }

    /// The exported file's lines, each checked for CR LF and 7-bit text.
    QStringList exported(bool all)
    {
        // Each call writes the same file in the test's own folder, so a later export replaces the
        // earlier one. This goes straight to the module and involves no save dialog.
        const QString path = f.dir.filePath(QStringLiteral("history.csv"));
        EXPECT_TRUE(module().CSV_DataTableToCSVFile(path, all));
        return linesOf(path);
    }

    // Splits an exported file into lines, with the header at index 0. The checks are EXPECT ones
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns a list.
    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte order mark";
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        for (const char byte : bytes) {
            // The cast matters where char is signed: a byte such as 0xEF would be negative there
            // and would pass as less than 0x80.
            EXPECT_LT(static_cast<unsigned char>(byte), 0x80u) << "7-bit text";
        }
        // Splitting at CR LF leaves an empty piece after the final line end, which is dropped
        // next: "a\r\nb\r\n" gives "a", "b" and "". A CR or LF still found inside a line was
        // therefore a lone one.
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        lines.removeLast();
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
        }
        // Separators stand between fields only: the header never ends with one.
        EXPECT_TRUE(lines.isEmpty() || !lines.first().endsWith(';')) << lines.first().toStdString();
        return lines;
    }

    // Must stay declared before f. Members are built in declaration order, and the hook given to f
    // reads this pointer, which would not exist yet if the two were swapped.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
    test::Program f;
};

TEST_F(MonitorHistoryProgram, TheFirstStepAddsTimeAndWritesARowThenOneEachSecond)
{
    EXPECT_EQ(history().columnCount(), 0);
    // No time has passed since the start, yet the step writes a row at once: at an interval of one
    // second the first step does not wait.
    module().CSV_SaveMonitorData_Run();
    ASSERT_GE(history().columnCount(), 1);
    EXPECT_EQ(history().columnName(0), "Time");
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:09"}));
    EXPECT_EQ(text("label_Logger_AnzEntries"), "1");

    // Six steps add only three rows, as the steps on the half seconds write nothing.
    run(3);
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:09", "2024-03-05 14:07:10", "2024-03-05 14:07:11",
                                       "2024-03-05 14:07:12"}));
    EXPECT_EQ(text("label_Logger_AnzEntries"), "4");
}

TEST_F(MonitorHistoryProgram, IntervalFiveWritesARowEveryFiveSeconds)
{
    f.get<QLineEdit>("textBox_MonitorLoggingInterval")->setText("5");
    f.get<QPushButton>("button_SetMonitorlogIntervall")->click();
    EXPECT_EQ(text("label_MonitorLoggingInterval"), "5");
    EXPECT_EQ(f.get<QLineEdit>("textBox_MonitorLoggingInterval")->text(), "");

    // This step writes no row, but it counts as the first of the five seconds: 09, 10, 11, 12 and
    // 13 make five, hence the first row at 14:07:13 and the next at 14:07:18. The run ends at
    // 14:07:29, one second after the fourth row.
    module().CSV_SaveMonitorData_Run();
    run(20);
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:13", "2024-03-05 14:07:18", "2024-03-05 14:07:23",
                                       "2024-03-05 14:07:28"}));
    EXPECT_EQ(text("label_Logger_AnzEntries"), "4");
}

TEST_F(MonitorHistoryProgram, TheIntervalIsAWholeNumberOfAtLeastOneSecond)
{
    struct Case
    {
        const char* typed;
        const char* interval;
        const char* boxAfter;
    };
    // A whole number is taken, raised to 1 if it is lower, and the box is emptied. Text that is no
    // whole number also sets the interval to 1 but stays in the box, as "2.5" shows.
    for (const Case& c : {Case{"7", "7", ""}, Case{"0", "1", ""}, Case{"-3", "1", ""},
                          Case{"word", "1", "word"}, Case{"2.5", "1", "2.5"}, Case{"", "1", ""}}) {
        // Five of the six cases expect 1. Putting a 9 there first makes sure that each click
        // really writes the label and that no result is left over from the case before.
        f.get<QLabel>("label_MonitorLoggingInterval")->setText("9");
        f.get<QLineEdit>("textBox_MonitorLoggingInterval")->setText(c.typed);
        f.get<QPushButton>("button_SetMonitorlogIntervall")->click();
        EXPECT_EQ(text("label_MonitorLoggingInterval"), c.interval) << c.typed;
        EXPECT_EQ(f.get<QLineEdit>("textBox_MonitorLoggingInterval")->text(), c.boxAfter) << c.typed;
    }
}

TEST_F(MonitorHistoryProgram, ARowStoresTheFullValuesInTheRegionalFormat)
{
    // Replaces the English default from SetUp before any value is read. From here on the comma is
    // the decimal sign and the point is not.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The full value the parameter set holds for each entry.
    const auto attach = [this](const char* label, const char* value) {
        f.setFullValue(label, QString::fromLatin1(value));
    };
    attach("label_PAR_OBJ1_TEMPERATURE", "25,125");
    attach("label_PAR_TEC1_Act_U", "-0,50");
    attach("label_MPWR", "NA");
    attach("label_PAR_TEC1_Act_I", "1.500");     // no number with a German comma
    attach("label_CurrentErrorNumber_2", "12");  // shares "Error Number"
    module().CSV_SaveMonitorData_Run();

    // The cell gives back the text as it was shown, so the trailing zero of "-0,50" survives. Text
    // that is no number in the current locale, such as "NA" or "1.500", leaves its cell empty
    // instead of being stored as something else.
    EXPECT_EQ(cell(0, "CH 1 Object Temperature"), "25,125");
    EXPECT_EQ(cell(0, "CH 1 Actual Output Voltage"), "-0,50");
    EXPECT_EQ(cell(0, "Driver Input Voltage"), "");
    EXPECT_EQ(cell(0, "CH 1 Actual Output Current"), "");
    EXPECT_EQ(cell(0, "Error Number"), "12");
    const QStringList lines = exported(false);
    ASSERT_EQ(lines.size(), 2);
    // Fields are separated by semicolons, so the decimal comma needs no quoting and 25,125 stays
    // one field. The object temperature comes directly after the time, as in the list of main
    // columns.
    EXPECT_TRUE(lines[1].startsWith("2024-03-05 14:07:09;25,125;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(";-0,50;")) << lines[1].toStdString();
}

TEST_F(MonitorHistoryProgram, ClearingKeepsColumnsAndTheCountUntilTheNextRow)
{
    module().CSV_SaveMonitorData_Run();
    run(1);
    ASSERT_EQ(text("label_Logger_AnzEntries"), "2");
    f.get<QPushButton>("button_ClearMonitorData")->click();
    EXPECT_EQ(history().rowCount(), 0u);
    // The label is refreshed when a row is written and not when the rows are cleared, so it still
    // shows the old count although the history is empty.
    EXPECT_EQ(text("label_Logger_AnzEntries"), "2");
    // The columns outlive the rows, so an export right after clearing still has its full header
    // and nothing below it.
    EXPECT_EQ(exported(false), QStringList({kMainColumns.join(';')}));

    run(1);
    // Counting starts again from the empty history. The clock went on meanwhile, from 14:07:10 to
    // 14:07:11, so the new row continues the old times.
    EXPECT_EQ(text("label_Logger_AnzEntries"), "1");
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:11"}));
}

TEST_F(MonitorHistoryProgram, AnUnwritableTargetIsReported)
{
    f.startUnattended({});
    module().CSV_SaveMonitorData_Run();
    // The folders in this path do not exist, so the file cannot be opened for writing. The export
    // returns false, and the message goes to the debug text, where the test can read it.
    EXPECT_FALSE(module().CSV_DataTableToCSVFile(f.dir.filePath("no/such/folder/history.csv"), false));
    EXPECT_TRUE(f.debugText().contains("[error] Data Export: Target File is not writable!"))
        << f.debugText().toStdString();
}

// The same program, but started with a user setting of three rows, which is few enough to see the
// oldest ones drop out.
class MonitorHistoryBound : public MonitorHistoryProgram
{
protected:
    MonitorHistoryBound()
        : MonitorHistoryProgram([](Form1Settings& settings) {
              // The setting has to be in the file before the program reads it at its start. The
              // QSettings object is a temporary, and its destructor writes the value to disk at
              // the end of this statement.
              QSettings(settings.settingsFile, QSettings::IniFormat)
                  .setValue(monitor::MonitorHistoryModule::kMaxRowsKey, 3);
          })
    {}
};

TEST_F(MonitorHistoryBound, TheUsersSettingBoundsTheRowsAndThePageSaysSo)
{
    // The text is already there before any row has been written: it is worked out from the bound
    // and the interval, not from the rows present.
    EXPECT_EQ(text("label_MonitorHistoryBound"), "Keeps the newest 3 rows (3 s at 1 s)");
    module().CSV_SaveMonitorData_Run();
    run(5);
    // Six rows were written, from 14:07:09 to 14:07:14, and the three oldest are gone. The label
    // counts the rows kept, and the export adds one header line to them.
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:12", "2024-03-05 14:07:13", "2024-03-05 14:07:14"}));
    EXPECT_EQ(text("label_Logger_AnzEntries"), "3");
    EXPECT_EQ(exported(false).size(), 4);
}

// The bound is said as the time it covers at the logging interval in use, which the rows then span.
TEST_F(MonitorHistoryBound, ThePageSaysTheSpanAtTheLoggingIntervalInUse)
{
    // The span is the bound times the interval: 3 x 1234 s = 3702 s = 1 h 1 min 42 s. Units that
    // are zero are left out. 72 h is still given in hours, while 75 h becomes 3 d 3 h.
    const struct
    {
        const char* typed;
        const char* text;
    } cases[] = {
        {"5", "Keeps the newest 3 rows (15 s at 5 s)"},
        {"25", "Keeps the newest 3 rows (1 min 15 s at 25 s)"},
        {"1234", "Keeps the newest 3 rows (1 h 1 min 42 s at 20 min 34 s)"},
        {"86400", "Keeps the newest 3 rows (72 h at 24 h)"},
        {"90000", "Keeps the newest 3 rows (3 d 3 h at 25 h)"},
        {"0", "Keeps the newest 3 rows (3 s at 1 s)"},
        {"many", "Keeps the newest 3 rows (3 s at 1 s)"},
        {"5", "Keeps the newest 3 rows (15 s at 5 s)"},
    };
    for (const auto& c : cases) {
        f.get<QLineEdit>("textBox_MonitorLoggingInterval")->setText(c.typed);
        f.get<QPushButton>("button_SetMonitorlogIntervall")->click();
        EXPECT_EQ(text("label_MonitorHistoryBound"), c.text) << c.typed;
    }
    // The last case set the interval back to 5, and the times below depend on it, so a case added
    // at the end would change them. Six rows are written, from 14:07:13 to 14:07:38, and the
    // newest three stay.
    module().CSV_SaveMonitorData_Run();
    run(30);
    EXPECT_EQ(rowTimes(), QStringList({"2024-03-05 14:07:28", "2024-03-05 14:07:33", "2024-03-05 14:07:38"}))
        << "three rows five seconds apart";
}

TEST(MonitorHistoryDefaults, ADayOfRowsLastsLongerAtALongerInterval)
{
    // 86400 rows at N seconds last exactly N days, so the expected spans are easy to check. The
    // largest 32-bit interval gives about 1.86e14 seconds, so the product must be worked out in
    // more than 32 bits.
    const struct
    {
        const char* typed;
        const char* text;
    } cases[] = {
        {"2", "Keeps the newest 86400 rows (48 h at 2 s)"},
        {"7", "Keeps the newest 86400 rows (7 d at 7 s)"},
        {"90", "Keeps the newest 86400 rows (90 d at 1 min 30 s)"},
        {"2147483647", "Keeps the newest 86400 rows (2147483647 d at 24855 d 3 h 14 min 7 s)"},
        {"1", "Keeps the newest 86400 rows (24 h at 1 s)"},
    };
    test::Program f;
    for (const auto& c : cases) {
        f.get<QLineEdit>("textBox_MonitorLoggingInterval")->setText(c.typed);
        f.get<QPushButton>("button_SetMonitorlogIntervall")->click();
        EXPECT_EQ(f.get<QLabel>("label_MonitorHistoryBound")->text(), c.text) << c.typed;
    }
}

// Two kinds of unusable setting are told apart. A number above the limit is cut to the limit,
// while anything that is no whole number of at least 1 falls back to the default of 86400. Both
// leave a message that names the key and the value.
TEST(MonitorHistoryDefaults, ASettingItCannotUseIsNamedAndTheDefaultOrTheLimitKept)
{
    constexpr auto kLimit = monitor::MonitorHistoryModule::kMaxRowsLimit;
    const struct
    {
        QVariant setting;
        std::size_t rows;
        QString debug;  ///< the start of the debug line, empty for none
    } cases[] = {
        {QStringLiteral("259200"), kLimit, {}},
        {QStringLiteral("259201"), kLimit,
         QStringLiteral("Monitor history: monitor/historyRows = 259201 is above the limit of 259200 rows; "
                        "the newest 259200 are kept")},
        {QStringLiteral("1e9"), kLimit,
         QStringLiteral("Monitor history: monitor/historyRows = 1e9 is above the limit")},
        {QStringLiteral("99999999999999999999"), kLimit,
         QStringLiteral("Monitor history: monitor/historyRows = 99999999999999999999 is above")},
        {QStringLiteral("0"), 86400,
         QStringLiteral("Monitor history: monitor/historyRows = \"0\" is no number of rows from 1 to 259200; "
                        "the newest 86400 are kept")},
        {QStringLiteral("-5"), 86400,
         QStringLiteral("Monitor history: monitor/historyRows = \"-5\" is no number")},
        {QStringLiteral("2.5"), 86400,
         QStringLiteral("Monitor history: monitor/historyRows = \"2.5\" is no number")},
        {QStringLiteral("many"), 86400,
         QStringLiteral("Monitor history: monitor/historyRows = \"many\" is no number")},
    };
    for (const auto& c : cases) {
        // The setting is read when the program starts, so each case needs a program of its own.
        // The hook holds c by reference, which is fine because c lives for the whole pass of the
        // loop.
        test::Program f(64, [&](Form1Settings& settings) {
            QSettings(settings.settingsFile, QSettings::IniFormat)
                .setValue(monitor::MonitorHistoryModule::kMaxRowsKey, c.setting);
        });
        const std::string name = c.setting.toString().toStdString();
        EXPECT_EQ(f.form->deviceServices().module<monitor::MonitorHistoryModule>().history().maxRows(),
                  c.rows)
            << name;
        if (c.debug.isEmpty()) {
            EXPECT_FALSE(f.debugText().contains(QStringLiteral("Monitor history"))) << name;
        } else {
            // The message must be the very start of the debug text. Several cases give only its
            // beginning, enough to tell the two kinds of message apart.
            EXPECT_TRUE(f.debugText().startsWith(c.debug)) << name << ": " << f.debugText().toStdString();
        }
    }
}

TEST(MonitorHistoryDefaults, TheDefaultBoundIsADayAtOneRowPerSecond)
{
    test::Program f;
    EXPECT_EQ(f.form->deviceServices().module<monitor::MonitorHistoryModule>().history().maxRows(), 86400u);
    EXPECT_EQ(f.get<QLabel>("label_MonitorHistoryBound")->text(),
              "Keeps the newest 86400 rows (24 h at 1 s)");
}

/// Against the virtual device: every monitored value is a number.
class MonitorHistoryConnected : public MonitorHistoryProgram
{
protected:
    // The base sets the locale first. The device has to be running before the program starts, as
    // its address is passed on the command line. If the connection fails, the ASSERT ends SetUp
    // and gtest skips the test body.
    void SetUp() override
    {
        MonitorHistoryProgram::SetUp();
        device = test::startTcpDevice();
        f.startUnattended({QStringLiteral("/IP"), test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
                           QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
        f.pass();  // polls the monitored values
    }

    /// Exports through the button and the save dialog; the proposed name goes to `proposed`.
    void exportThroughDialog(const QString& path, bool accept, QString* proposed)
    {
        f.files->answers << (accept ? path : QString());
        f.get<QPushButton>("button_ExportLoggedDataToCSV")->click();
        ASSERT_FALSE(f.files->asked.empty());
        *proposed = f.files->asked.back().proposedName;
    }

    // Members of a derived class are destroyed before those of its base, so the device goes away
    // while the program in f still exists.
    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_F(MonitorHistoryConnected, TheWalkGivesTheMonitoredColumnsWithTheirValues)
{
    module().CSV_SaveMonitorData_Run();
    ASSERT_EQ(history().rowCount(), 1u);
    // Thirteen main columns and 52 more. The latter are named with an underscore followed by the
    // name of the control they come from, which is why the control is found by the name without
    // its first character.
    ASSERT_EQ(history().columnCount(), 65);
    QStringList main;
    for (int column = 0; column < history().columnCount(); ++column) {
        const QString name = history().columnName(column);
        if (!name.startsWith('_')) {
            main << name;
        } else {
            EXPECT_NE(f.form->controls().find(name.mid(1)), nullptr) << name.toStdString();
        }
    }
    for (const QString& name : kMainColumns) {
        EXPECT_FALSE(history().text(0, history().columnIndex(name)).isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(main, kMainColumns);
    // The second object temperature has no main column, but it is still recorded under its
    // control's name.
    EXPECT_GE(history().columnIndex("_label_PAR_OBJ1_TEMPERATURE_2"), 0);
    const auto attached = [this](const char* label) { return f.fullValue(label); };
    EXPECT_EQ(cell(0, "CH 1 Object Temperature"), attached("label_PAR_OBJ1_TEMPERATURE"));
    EXPECT_EQ(cell(0, "Device Temperature"), attached("label_MoniBasePlateTemp"));
}

TEST_F(MonitorHistoryConnected, TheExportHasTheMainColumnsOrAllWhenChecked)
{
    module().CSV_SaveMonitorData_Run();
    run(2);
    QString proposed;
    exportThroughDialog(f.dir.filePath("cancelled.csv"), false, &proposed);
    // The dialog is offered a name without an ending. Cancelling must leave no file behind, not
    // even an empty one.
    EXPECT_EQ(proposed, "Monitor History");
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("cancelled.csv")));

    for (const bool all : {false, true}) {
        // A new file each time: the dialog would ask before replacing one.
        const QString path = f.dir.filePath(all ? "all.csv" : "main.csv");
        f.get<QCheckBox>("checkBox_ExportAllValuesToCSV")->setChecked(all);
        exportThroughDialog(path, true, &proposed);
        const QStringList lines = linesOf(path);
        // One row from the first step, two from run(2) and the header make four lines.
        ASSERT_EQ(lines.size(), 4) << all;
        const int columns = all ? 65 : 13;
        EXPECT_EQ(lines[0].split(';').size(), columns);
        if (!all) {
            EXPECT_EQ(lines[0], kMainColumns.join(';'));
        }
        EXPECT_TRUE(lines[1].startsWith("2024-03-05 14:07:09;"));
        EXPECT_TRUE(lines[3].startsWith("2024-03-05 14:07:11;"));
        for (const QString& line : lines.mid(1)) {
            // split() keeps empty parts, so this holds only if an empty cell still has its
            // separator. Otherwise the later values of that row would move under the wrong
            // headings.
            EXPECT_EQ(line.split(';').size(), columns) << "every row has the header's fields";
        }
    }
}

}  // namespace
}  // namespace soltara
