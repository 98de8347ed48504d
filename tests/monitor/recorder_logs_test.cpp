// The real-time CSV log, the debug log file and the shutdown on signals, on the real window.
#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/device_services.h"
#include "app/shutdown_signals.h"
#include "common/clock.h"
#include "monitor/recorder_module.h"
#include "presentation/parameter_set.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

using monitor::DebugLogFile;
using monitor::RealtimeCsvLog;
using monitor::RecorderCache;
using monitor::RecorderState;
using monitor::RecorderView;

// The open is checked with EXPECT, since ASSERT needs a function that returns void. A file that
// does not open marks the test failed and the read then gives an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Splits at the line feed alone, after the final line end is cut off, so every line but the last
// keeps its carriage return: "a\r\nb\r\n" gives "a\r" and "b". This is why the tests expect "\r"
// on each row except the last.
QList<QByteArray> linesOf(const QString& path)
{
    QByteArray content = readAll(path);
    EXPECT_TRUE(content.endsWith("\r\n")) << "the file ends with a complete line";
    content.chop(2);
    return content.split('\n');
}

// The accessors go through the window's own recorder module, so a test works on the same cache and
// log that the window's passes use. Points are put straight into the cache, which needs no device.
class RecorderLogs : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        load({});
    }

    monitor::RecorderModule& module() { return f.form->deviceServices().module<monitor::RecorderModule>(); }
    RecorderCache& cache() { return module().cache(); }
    RealtimeCsvLog& log() { return module().realtimeLog(); }

    /// Puts `count` complete points from sample index `first` into the cache, a tenth of a second
    /// apart, and stamps them as the recorder does at `now`.
    void addStampedPoints(std::uint16_t first, int count, monitor::TimeBaseNow now)
    {
        // A point is complete only with all six channels, so the inner loop fills them for one
        // index before the next. The values, channel plus 0.25, are exact in a float and print
        // without rounding, from 1.25 to 6.25.
        for (int i = 0; i < count; ++i) {
            for (int channel = 1; channel <= 6; ++channel) {
                // The cast keeps the index in 16 bits, so it wraps: starting at 65534, the third
                // point gets 65536, which becomes 0.
                cache().DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(first + i),
                                                static_cast<float>(channel) + 0.25f);
            }
        }
        // The first batch sets the cache's starting time and later batches continue from it, so
        // the choice depends on the cache's own flag and a test can call this repeatedly.
        if (!cache().firstDateTimeIsSet) {
            cache().DSO_FillFirstDateTime(now, 0.1);
        } else {
            cache().DSO_AssignDateTimeToCache(now, 0.1);
        }
        cache().DSO_FindNewestFullySetPos();
    }
};

TEST_F(RecorderLogs, WritesOnePointARowWithTheFormulaOnceInTheUsersNumberFormat)
{
    // The German locale writes a decimal comma, so 1.25 appears as "1,25" and the fields are
    // parted by semicolons. It is set before the log starts, so the header and every row are
    // written under it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = f.dir.filePath("log.csv");
    ASSERT_TRUE(log().DSO_CsvStartLogging(path));
    EXPECT_FALSE(f.get<QPushButton>("button_DSO_StartLogging")->isEnabled());
    EXPECT_TRUE(f.get<QPushButton>("button_DSO_StopLogging")->isEnabled());
    // 12:00:03.047 local time, the newest of three points a tenth of a second apart.
    const std::int64_t stamp = QDateTime(QDate(2026, 3, 5), QTime(12, 0, 3, 47)).toMSecsSinceEpoch();
    // The time given belongs to the newest point and the others count back from it: 03.047 for the
    // last, 02.947 and 02.847 before it. The indexes run 65534, 65535, 0, so the batch also
    // crosses the wrap.
    addStampedPoints(65534, 3, {stamp, 0});
    log().DSO_CsvWriteValuesDown();
    log().DSO_CsvWriteValuesDown();  // nothing new: nothing twice
    log().DSO_CsvStopLogging();

    const auto lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QByteArray(RealtimeCsvLog::kHeader) + "\r");
    // The date column holds whole seconds and the next one the milliseconds, and the formula joins
    // them for a spreadsheet, which counts time in days of 86400000 ms. It refers to row 2, the
    // first below the header, so only that row has it; the others leave the field empty and keep
    // their columns aligned.
    EXPECT_EQ(lines[1], "2026-03-05 12:00:02;847;=A2+B2/86400000;65534;1,25;2,25;3,25;4,25;5,25;6,25\r");
    EXPECT_EQ(lines[2], "2026-03-05 12:00:02;947;;65535;1,25;2,25;3,25;4,25;5,25;6,25\r");
    EXPECT_EQ(lines[3], "2026-03-05 12:00:03;047;;0;1,25;2,25;3,25;4,25;5,25;6,25");
    EXPECT_EQ(cache().nrOfLogEntrys, 3);

    // Points that arrive while no log is open are in no file: the recorder's pass moves the log's
    // position along with them.
    addStampedPoints(1, 12, {stamp + 1200, 1200});
    log().DSO_CsvWriteValuesDown();

    // A new log: a new file with its own header, formula and count, and only what arrives now.
    const QString second = f.dir.filePath("second.csv");
    ASSERT_TRUE(log().DSO_CsvStartLogging(second));
    EXPECT_EQ(cache().nrOfLogEntrys, 0);
    // Twelve points at a tenth of a second fill the 1200 ms since the previous batch, so step and
    // clock agree. The newest lies at 12:00:05.447 and the oldest 1.1 s earlier, at 12:00:04.347,
    // hence the second checked below.
    addStampedPoints(13, 12, {stamp + 2400, 2400});
    log().DSO_CsvWriteValuesDown();
    log().DSO_CsvWriteConnectionLost(stamp + 3000);
    log().DSO_CsvStopLogging();
    const auto again = linesOf(second);
    // One header, twelve points and the row for the lost connection.
    ASSERT_EQ(again.size(), 14);
    EXPECT_TRUE(again[1].startsWith("2026-03-05 12:00:04;")) << again[1].toStdString();
    EXPECT_TRUE(again[1].endsWith(";=A2+B2/86400000;13;1,25;2,25;3,25;4,25;5,25;6,25\r"))
        << again[1].toStdString();
    EXPECT_TRUE(again[12].endsWith(";;24;1,25;2,25;3,25;4,25;5,25;6,25\r")) << again[12].toStdString();
    EXPECT_EQ(again[13], "2026-03-05 12:00:06;047;;Connection Lost!");
    // The count covers points only: the "Connection Lost!" row is in the file but not in the
    // twelve.
    EXPECT_EQ(cache().nrOfLogEntrys, 12);
}

TEST_F(RecorderLogs, ADisconnectedProgramLogsOneConnectionLostRowAPass)
{
    const QString path = f.dir.filePath("lost.csv");
    ASSERT_TRUE(log().DSO_CsvStartLogging(path));
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    log().DSO_CsvStopLogging();
    const auto lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4);
    // The formula belongs to the first row whatever it holds, so a log that begins without a
    // connection has it too. The text stands where a point's index would be.
    EXPECT_TRUE(lines[1].endsWith(";=A2+B2/86400000;Connection Lost!\r"));
    EXPECT_TRUE(lines[2].endsWith(";;Connection Lost!\r"));
    EXPECT_TRUE(lines[3].endsWith(";;Connection Lost!"));
}

TEST_F(RecorderLogs, AFileThatCannotBeWrittenIsReportedAndLoggingStops)
{
    // The folder does not exist, so the open itself fails. The start button must be enabled again
    // afterwards, or the user could not try another file.
    EXPECT_FALSE(log().DSO_CsvStartLogging(f.dir.filePath("no/such/folder/log.csv")));
    EXPECT_TRUE(f.debugText().contains("File is not writable.")) << f.debugText().toStdString();
    EXPECT_TRUE(f.get<QPushButton>("button_DSO_StartLogging")->isEnabled());

    // A full disk: the rows cannot be written, the log stops and says which file.
    EXPECT_FALSE(log().DSO_CsvStartLogging(QStringLiteral("/dev/full")));
    // This device accepts the open and refuses the data, so the failure has to surface while the
    // start call is still writing.
    EXPECT_FALSE(log().isLogging());
    EXPECT_TRUE(f.debugText().contains("/dev/full")) << f.debugText().toStdString();
    EXPECT_TRUE(f.get<QPushButton>("button_DSO_StartLogging")->isEnabled());
}

TEST_F(RecorderLogs, StoppingALogWhoseFileWasDeletedSaysSoAndCountsOnlyTheRowsOnDisk)
{
    const QString path = f.dir.filePath("gone.csv");
    ASSERT_TRUE(log().DSO_CsvStartLogging(path));
    addStampedPoints(1, 5, {QDateTime::currentMSecsSinceEpoch(), 0});
    log().DSO_CsvWriteValuesDown();
    EXPECT_EQ(f.get<QLabel>("label_DSO_NrOfLogEntrys")->text(), "5") << "rows waiting for their flush";
    // On Linux an open file can be removed and writes to it still succeed, so write errors alone
    // would not reveal the loss. Stopping has to notice that the path is gone, and the count shown
    // falls from 5 to 0.
    ASSERT_TRUE(QFile::remove(path));
    log().DSO_CsvStopLogging();  // before the next flush
    EXPECT_TRUE(f.debugText().contains("Real Time Data logger: The log could not be written completely: " +
                                       path + ": the file has been deleted or moved"))
        << f.debugText().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(f.get<QLabel>("label_DSO_NrOfLogEntrys")->text(), "0") << "none of the rows reached a file";

    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    RecorderState state;
    DebugLogFile logFile(f.parameterSet(), state, *f.form, clock, f.dir.filePath("soltara-service"),
                         QString());
    logFile.open_new_file();
    ASSERT_TRUE(logFile.isOpen());
    // The debug log has to detect the same loss with its own check on stopping, and must not
    // create the file again.
    ASSERT_TRUE(QFile::remove(logFile.path()));
    logFile.Stop_Log_file();
    EXPECT_TRUE(f.debugText().contains("Log System: The log could not be written completely: " +
                                       logFile.path() + ": the file has been deleted or moved"))
        << f.debugText().toStdString();
    EXPECT_FALSE(QFile::exists(logFile.path()));
}

TEST_F(RecorderLogs, SigtermClosesTheWindowAndTheLogWithEveryRow)
{
    const QString path = f.dir.filePath("term.csv");
    ASSERT_TRUE(log().DSO_CsvStartLogging(path));
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    bool closed = false;
    // The callback sets the flag after close() has returned, so the loop below ends only once the
    // window has finished closing.
    ShutdownSignals shutdown([&] {
        f.form->close();
        closed = true;
    });
    // This must hold before the signal is raised: with no handler installed, SIGTERM would end the
    // whole test process.
    ASSERT_TRUE(shutdown.isInstalled());
    std::raise(SIGTERM);
    const QDeadlineTimer deadline(10000);
    // The callback gets its chance to run while events are processed; the deadline turns a
    // shutdown that never comes into a failure after ten seconds instead of a hang.
    while (!closed && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(closed);
    EXPECT_FALSE(log().isLogging()) << "closing the window closed the log";
    const auto lines = linesOf(path);
    EXPECT_EQ(lines.size(), 6) << "the header and one row per pass";
}

TEST(DebugLogFileName, FollowsTheProgramAndTheUtcTime)
{
    const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    // The program's extension is dropped, then the UTC time follows as year to second without
    // separators.
    EXPECT_EQ(DebugLogFile::fileNameFor("/opt/x/Service.exe", utc), "/opt/x/Service_20240305140709.txt");
    EXPECT_EQ(DebugLogFile::fileNameFor("/opt/x/soltara-service", utc),
              "/opt/x/soltara-service_20240305140709.txt");
    // Stamps are milliseconds since midnight UTC, so the last one of a day is 24 * 3600000 - 1 =
    // 86399999.
    EXPECT_EQ(DebugLogFile::timeStamp(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999), Qt::UTC)),
              86399999u);
    EXPECT_EQ(DebugLogFile::timeStamp(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 5), Qt::UTC)), 5u)
        << "past midnight the stamps start again";
}

TEST_F(RecorderLogs, TheDebugLogGoesToTheDataFolderWhenTheProgramsFolderTakesNoFiles)
{
    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    const QString fallback = f.dir.filePath("data");
    RecorderState state;
    // The state here is the test's own, so this view is what connects it to the window's label. It
    // is not used by name but has to exist while the log opens.
    const RecorderView view(f.form->controls(), state);
    DebugLogFile logFile(f.parameterSet(), state, *f.form, clock,
                         f.dir.filePath("missing/bin/soltara-service"), fallback);
    logFile.open_new_file();
    ASSERT_TRUE(logFile.isOpen());
    const QString expected = fallback + "/soltara-service_20240305140709.txt";
    EXPECT_EQ(logFile.path(), expected);
    EXPECT_EQ(state.debugLogPath(), expected);
    EXPECT_EQ(f.get<QLabel>("label_log_file")->text(), expected) << "the label shows where it really is";

    // The reading as the window shows it, cut to its first 49 characters.
    auto& set = f.parameterSet();
    const auto adc = set.indexOf(QStringLiteral("label_MoniTempObj1_ADC"));
    ASSERT_TRUE(adc);
    set.setShown(*adc, QString(60, QLatin1Char('7')), QString(60, QLatin1Char('7')));
    EXPECT_EQ(f.get<QLabel>("label_MoniTempObj1_ADC")->text(), QString(60, QLatin1Char('7')));
    // 14:07:09 is 50829 seconds into the day, so one more millisecond gives the stamp 50829001
    // expected below.
    clock.advance(std::chrono::milliseconds(1));
    logFile.Debug_WriteMonitorDataToFile();
    logFile.Stop_Log_file();
    logFile.Debug_WriteMonitorDataToFile();  // stopped: nothing more
    // The sixty digits on the label become 49 in the file. The second reading is empty, which
    // leaves just the separating space before the line end.
    EXPECT_EQ(readAll(expected), "TimeStamp ADC1 ADC2\r\n50829001 " + QByteArray(49, '7') + " \r\n");
}

TEST_F(RecorderLogs, AnInstalledProgramsDebugLogGoesToTheDataFolder)
{
    const QString fallback = f.dir.filePath("data");
    // The canonical path has its symbolic links resolved, so the comparison holds whether or not
    // the folder choice resolves them as well.
    const QString own = QFileInfo(f.dir.path()).canonicalFilePath();
    const struct
    {
        QString program;
        QString folder;
    } cases[] = {
        // Installed: even where these rights could write, the log stays out of the system's folders.
        {"/usr/bin/soltara-service", fallback},
        {"/usr/local/bin/soltara-service", fallback},
        {"/opt/soltara/bin/soltara-service", fallback},
        {"/bin/soltara-service", fallback},
        {"/sbin/soltara-service", fallback},
        {"/lib64/soltara/soltara-service", fallback},
        {"/snap/soltara/1/soltara-service", fallback},
        // A folder of the user's; one that is not there takes no file either.
        {own + "/soltara-service", own},
        {own + "/missing/soltara-service", fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DebugLogFile::folderFor(c.program, fallback), c.folder) << c.program.toStdString();
    }
    EXPECT_EQ(DebugLogFile::folderFor("/usr/bin/soltara-service", QString()), "/usr/bin")
        << "without a data folder the program's folder is all there is";

    // The whole start of a log for a program installed under /opt: the data folder, the file name rule.
    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    RecorderState state;
    const RecorderView view(f.form->controls(), state);
    // The program path is only a string here: its folder rules out logging beside it, and its last
    // part still names the file.
    DebugLogFile logFile(f.parameterSet(), state, *f.form, clock, "/opt/soltara/bin/soltara-service",
                         fallback);
    logFile.open_new_file();
    ASSERT_TRUE(logFile.isOpen());
    EXPECT_EQ(logFile.path(), fallback + "/soltara-service_20240305140709.txt");
    EXPECT_EQ(f.get<QLabel>("label_log_file")->text(), logFile.path());
    logFile.Stop_Log_file();
}

}  // namespace
}  // namespace soltara
