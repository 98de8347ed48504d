// The recorder against the virtual device: the real-time log of a minute of 90 Hz data across the
// wrap of the sample index, a lost link, failed and lagging channels, clock steps, stalls and
// overruns, logs whose files are deleted, replaced or fill the disk, the remote "DSO" command, and a
// message box left open while the recording goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

#include "app/device_services.h"
#include "app/message_policy.h"
#include "common/clock.h"
#include "monitor/recorder_module.h"
#include "presentation/parameter_set.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "support/file_size_limit.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"
#include "support/test_files.h"

namespace soltara {
namespace {

constexpr int kDeviceType90Hz = 3857;

class RecorderE2e : public test::ProgramFixture
{
protected:
    /// A device recording at 90 Hz whose sample index starts at `startIndex`, over TCP or the pty.
    void connect(bool pty, int startIndex, double timeScale, QStringList arguments = {})
    {
        sim::DeviceOptions options;
        options.deviceType = kDeviceType90Hz;
        options.timeScale = timeScale;
        options.recorder.startIndex = startIndex;
        if (pty) {
            options.ptyLink = f.dir.filePath(QStringLiteral("devsim-tty"));
        } else {
            options.tcpPort = 0;
        }
        device = startDevice(options);
        ASSERT_TRUE(device->setParameterValue(sim::pid::kControlSpeed, 1, 1));  // "80Hz/90Hz"
        arguments << (pty ? QStringList{QStringLiteral("/Port"), device->ptyPath()}
                          : QStringList{QStringLiteral("/IP"), test::hostOf(*device)});
        load(arguments);
        ASSERT_TRUE(f.passUntilConnected());
        ASSERT_EQ(device->recorderRate(), 90);
    }

    monitor::RecorderModule& module() { return f.form->deviceServices().module<monitor::RecorderModule>(); }

    /// Makes the parameter set show `text` for the entry `name`, as a read would.
    void showInSet(const char* name, const QString& text)
    {
        auto& set = f.parameterSet();
        const auto index = set.indexOf(QLatin1String(name));
        ASSERT_TRUE(index) << name;
        set.setShown(*index, text, set.at(*index).fullValue);
    }

    /// The data rows of a log (sample index, stamp, which of the six values are there) and the
    /// number of connection-lost rows.
    struct Rows
    {
        std::vector<int> ids;
        std::vector<std::int64_t> stamps;         ///< ms since the epoch
        std::vector<std::array<bool, 6>> values;  ///< which fields hold a value
        int connectionLost = 0;
        int formulas = 0;

        /// Rows that lack one value or more.
        int incomplete() const
        {
            int count = 0;
            for (const auto& row : values) {
                count += std::find(row.begin(), row.end(), false) != row.end();
            }
            return count;
        }
    };
    Rows rowsOf(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return rowsIn(file.readAll());
    }
    static Rows rowsIn(const QByteArray& content)
    {
        Rows rows;
        const QList<QByteArray> lines = content.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].trimmed().split(';');
            if (fields.size() < 4) {
                continue;
            }
            rows.formulas += fields[2] == "=A2+B2/86400000";
            if (fields[3] == "Connection Lost!") {
                ++rows.connectionLost;
                continue;
            }
            EXPECT_EQ(fields.size(), 10) << lines[i].toStdString();
            rows.ids.push_back(fields[3].toInt());
            const QDateTime time =
                QDateTime::fromString(QString::fromLatin1(fields[0]), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            rows.stamps.push_back(time.toMSecsSinceEpoch() + fields[1].toInt());
            std::array<bool, 6> present{};
            for (std::size_t k = 0; k < present.size() && 4 + k < static_cast<std::size_t>(fields.size());
                 ++k) {
                present[k] = !fields[static_cast<qsizetype>(4 + k)].isEmpty();
            }
            rows.values.push_back(present);
        }
        return rows;
    }

    /// Starts the real-time log and runs passes until it holds more than `rows` rows.
    QString startLoggingFor(int rows, const QString& name = QStringLiteral("realtime.csv"))
    {
        const QString path = f.dir.filePath(name);
        EXPECT_TRUE(module().realtimeLog().DSO_CsvStartLogging(path));
        EXPECT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > rows; }));
        return path;
    }

    /// Runs passes for `duration` of real time.
    void passFor(std::chrono::milliseconds duration)
    {
        const QDeadlineTimer deadline(duration);
        f.passUntil([&] { return deadline.hasExpired(); });
    }

    /// The places where a row's index does not follow the one before it.
    static int indexJumps(const Rows& rows)
    {
        int jumps = 0;
        for (std::size_t i = 1; i < rows.ids.size(); ++i) {
            jumps += rows.ids[i] != (rows.ids[i - 1] + 1) % 65536;
        }
        return jumps;
    }

    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_F(RecorderE2e, LogsEverySampleOnceAndInOrderAcrossTheIndexWrap)
{
    // A minute of device time at 90 Hz in six seconds, starting 2000 samples before the wrap.
    connect(false, 65536 - 2000, 0.1);
    const QString path = f.dir.filePath("realtime.csv");
    ASSERT_TRUE(f.passUntil([this] { return module().cache().pointsInCache > 0; }));
    ASSERT_TRUE(module().realtimeLog().DSO_CsvStartLogging(path));
    const std::uint16_t start = device->recorderPosition();
    ASSERT_TRUE(
        f.passUntil([&] { return static_cast<std::uint16_t>(device->recorderPosition() - start) >= 5400; }));
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    EXPECT_EQ(rows.connectionLost, 0);
    EXPECT_EQ(rows.formulas, 1);
    ASSERT_GT(rows.ids.size(), 5000u) << "nearly every sample of the minute is stamped and logged";
    bool wrapped = false;
    for (std::size_t i = 1; i < rows.ids.size(); ++i) {
        ASSERT_EQ(rows.ids[i], (rows.ids[i - 1] + 1) % 65536) << "row " << i << ": none lost, none twice";
        wrapped = wrapped || rows.ids[i] == 0;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(f.get<QLabel>("label_DSO_NrOfLogEntrys")->text(), QString::number(rows.ids.size()))
        << "the final count once the log has stopped";
    EXPECT_EQ(f.get<QLabel>("label_FastChart_PointsInCache")->text(),
              QStringLiteral("Points in cache: %1").arg(module().cache().pointsInCache));
    EXPECT_GT(module().cache().pointsInCache, 5000);

    // The measured rate is shown in the regional number format; at ten times the device's speed its
    // value says little.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(f.passUntil([this] { return f.get<QLabel>("label_TimeBase_DSO")->text().contains(','); }))
        << f.get<QLabel>("label_TimeBase_DSO")->text().toStdString();
    bool isNumber = false;
    QLocale().toDouble(f.get<QLabel>("label_TimeBase_DSO")->text(), &isNumber);
    EXPECT_TRUE(isNumber) << f.get<QLabel>("label_TimeBase_DSO")->text().toStdString();
}

TEST_F(RecorderE2e, TheRecorderAndTheRemoteInterfaceRunOnWhileAMessageFromAPassIsOnScreen)
{
    connect(false, 0, 1.0, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    auto& messages = f.form->messagePolicy();
    messages.setUnattended(false);
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    const QString path = startLoggingFor(10);

    // A write the device turns down: the walk reports it in the middle of a pass.
    auto modes = device->failureModes();
    modes.errorForRequest = "PS00020013";
    modes.errorCode = 0x05;
    device->setFailureModes(modes);
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("20");
    f.get<QPushButton>("button_WriteConfig")->click();
    ASSERT_TRUE(f.passUntil([&] { return messages.openBox() != nullptr; }));
    ASSERT_TRUE(messages.openBox()->text().startsWith("Write Configuration Error"));

    // Nobody presses OK: a second of samples is still logged and the station still gets answers.
    const int rowsWithTheBoxUp = module().cache().nrOfLogEntrys;
    EXPECT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > rowsWithTheBoxUp + 90; }));
    EXPECT_EQ(station.ask(">Is Connected\r"), ">OK\r\n");
    EXPECT_EQ(station.ask(">Get Parameter|Device Status\r"), ">Ready\r\n");
    ASSERT_NE(messages.openBox(), nullptr);
    EXPECT_TRUE(messages.openBox()->isVisible()) << "the box is still up";
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    EXPECT_EQ(rows.connectionLost, 0);
    EXPECT_EQ(indexJumps(rows), 0) << "no sample lost while the box was up";
    messages.openBox()->accept();
}

TEST_F(RecorderE2e, AnUnpluggedDeviceGivesConnectionLostRowsAndAnEmptyCache)
{
    connect(true, 0, 0.1);
    ASSERT_TRUE(f.passUntil([this] { return module().cache().pointsInCache > 50; }));
    const QString path = f.dir.filePath("unplugged.csv");
    ASSERT_TRUE(module().realtimeLog().DSO_CsvStartLogging(path));
    ASSERT_TRUE(f.passUntil([this] { return module().cache().nrOfLogEntrys > 20; }));

    device->unplug();
    ASSERT_TRUE(f.passUntil([this] { return !f.serviceRuns(); }));
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(module().cache().pointsInCache, 0) << "the cache is emptied once the link is gone";
    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(f.passUntil([this] { return f.serviceRuns(); }));
    const int before = module().cache().nrOfLogEntrys;
    ASSERT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > before + 20; }));
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    EXPECT_GE(rows.connectionLost, 5) << "a row per pass while the device was away";
    EXPECT_EQ(rows.formulas, 1);
    EXPECT_GT(rows.ids.size(), 40u) << "rows before and after the outage";
}

/// Harm done to a running log between two service passes.
struct LogFault
{
    const char* name;
    /// Harms the log at `path`, then runs `passesUntilStopped` while the harm lasts; whether it stopped.
    std::function<bool(const QString& path, const std::function<bool()>& passesUntilStopped)> strike;
    /// Why the message says the log stopped.
    const char* reason;
    /// What the path holds afterwards: nothing, another file, or the log itself.
    enum class AtPath { Nothing, Other, TheLog } atPath;
};

const LogFault kLogFaults[] = {
    {"deleted", [](const QString& path, const auto& until) { return QFile::remove(path) && until(); },
     "the file has been deleted or moved", LogFault::AtPath::Nothing},
    {"replaced",
     [](const QString& path, const auto& until) {
         const QString other = path + QStringLiteral(".other");
         test::writeAll(other, "other\r\n");
         return std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0 &&
                until();
     },
     "the file has been replaced by another file", LogFault::AtPath::Other},
    // The disk is full one byte after what the file holds: the next flush breaks off in its first line.
    {"full disk",
     [](const QString& path, const auto& until) {
         const test::FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(path).size() + 1));
         return until();
     },
     "File too large", LogFault::AtPath::TheLog},
};

/// Checks a log that a fault stopped: `before` is what the file held when the fault struck, `now`
/// what the same file (unlinked or not) holds afterwards.
void expectStoppedByFault(const test::Program& f, const LogFault& fault, const QString& path,
                          const QString& caption, const QByteArray& before, const QByteArray& now)
{
    EXPECT_TRUE(now == before) << "nothing more went to the file once harmed: " << before.size()
                               << " bytes then, " << now.size() << " now, ending in "
                               << now.right(60).toStdString();
    EXPECT_TRUE(now.endsWith("\r\n")) << "the file ends with a whole line";
    const QString message =
        caption +
        QStringLiteral(": Logging stopped, the file cannot be written: %1: %2").arg(path, fault.reason);
    EXPECT_TRUE(f.debugText().contains(message)) << f.debugText().toStdString();
    switch (fault.atPath) {
        case LogFault::AtPath::Nothing:
            EXPECT_FALSE(QFile::exists(path)) << "a deleted log is not made again";
            break;
        case LogFault::AtPath::Other:
            EXPECT_EQ(test::readAll(path), "other\r\n") << "the file put in its place is left alone";
            break;
        case LogFault::AtPath::TheLog:
            EXPECT_EQ(test::readAll(path), now);
            break;
    }
}

TEST_F(RecorderE2e, ARealTimeLogDeletedReplacedOrOnAFullDiskStopsWithTheRowsOnDiskCounted)
{
    connect(false, 0, 0.1);
    auto& log = module().realtimeLog();
    for (const LogFault& fault : kLogFaults) {
        SCOPED_TRACE(fault.name);
        const QString path = f.dir.filePath(QStringLiteral("%1.csv").arg(QLatin1String(fault.name)));
        ASSERT_TRUE(log.DSO_CsvStartLogging(path));
        ASSERT_TRUE(f.passUntil([&] { return rowsOf(path).ids.size() > 20; })) << "rows reach the file";
        QFile original(path);  // still readable once unlinked
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();

        ASSERT_TRUE(fault.strike(path, [&] {
            return f.passUntil([&] { return !log.isLogging(); }, std::chrono::seconds(20));
        })) << "the log stops at its next flush";
        for (int i = 0; i < 10; ++i) {
            pass();
        }
        original.seek(0);
        expectStoppedByFault(f, fault, path, QStringLiteral("Real Time Data logger"), before,
                             original.readAll());
        const Rows rows = rowsIn(before);
        EXPECT_EQ(rows.formulas, 1);
        EXPECT_EQ(module().cache().nrOfLogEntrys, static_cast<int>(rows.ids.size()));
        EXPECT_EQ(f.get<QLabel>("label_DSO_NrOfLogEntrys")->text(), QString::number(rows.ids.size()))
            << "the count shows the rows in the file";
        EXPECT_TRUE(f.get<QPushButton>("button_DSO_StartLogging")->isEnabled());
        EXPECT_FALSE(f.get<QPushButton>("button_DSO_StopLogging")->isEnabled());
    }
}

TEST_F(RecorderE2e, ADebugLogDeletedReplacedOrOnAFullDiskStopsWithAMessage)
{
    connect(false, 0, 1.0);
    SystemClock clock;
    for (const LogFault& fault : kLogFaults) {
        SCOPED_TRACE(fault.name);
        // A program of its own per fault: two logs started in one second would share their file.
        monitor::RecorderState state;
        const monitor::RecorderView view(f.form->controls(), state);
        monitor::DebugLogFile log(f.parameterSet(), state, *f.form, clock,
                                  f.dir.filePath(QStringLiteral("%1-service").arg(QLatin1String(fault.name))),
                                  QString());
        const auto passes = [&](auto until, std::chrono::milliseconds limit) {
            return f.passUntil(
                [&] {
                    log.Debug_WriteMonitorDataToFile();  // as the service pass does while the link is up
                    return until();
                },
                limit);
        };
        log.open_new_file();
        ASSERT_TRUE(log.isOpen());
        const QString path = log.path();
        ASSERT_TRUE(passes([&] { return test::readAll(path).count('\n') > 5; }, std::chrono::seconds(20)))
            << "lines reach the file";
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();

        ASSERT_TRUE(fault.strike(path, [&] {
            return passes([&] { return !log.isOpen(); }, std::chrono::seconds(20));
        })) << "the log stops at its next flush";
        original.seek(0);
        expectStoppedByFault(f, fault, path, QStringLiteral("Log System"), before, original.readAll());
        EXPECT_EQ(state.debugLogPath(), path);
        EXPECT_EQ(f.get<QLabel>("label_log_file")->text(), path) << "the label keeps the path";
    }
}

TEST_F(RecorderE2e, GetAllDataSendsTheNewestPointsPerChannel)
{
    connect(false, 0, 1.0, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    device->setRecordMode(0);  // paused: nothing new arrives
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    auto& cache = module().cache();
    cache.DSO_ClearCache();
    for (std::uint16_t id = 0; id < 3; ++id) {
        for (int channel = 1; channel <= 6; ++channel) {
            if (id != 1 || channel != 5) {  // the device never sent this one
                cache.DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(40000 + id),
                                              static_cast<float>(channel) + 0.5f * id);
            }
        }
    }
    cache.DSO_FillFirstDateTime({QDateTime::currentMSecsSinceEpoch(), 0}, 0.1);
    cache.DSO_FindNewestFullySetPos();
    ASSERT_EQ(cache.pointsInCache, 3);

    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    const QByteArray reply = station.ask(">DSO|GET ALL DATA<DSO|SET RECORD MODE|1<DSO|OTHER\r");
    EXPECT_EQ(
        reply,
        ">OK|1;1.5;2|2;2.5;3|3;3.5;4|4;4.5;5|5;;6|6;6.5;7|<OK<Error Field 1 Parameter not supported\r\n");
    EXPECT_EQ(device->recordMode(), 1);
}

TEST_F(RecorderE2e, TheTimeStepFollowsTheCycleSettingAndTheDeviceType)
{
    load({});
    struct Case
    {
        const char* cycle;
        const char* deviceType;
        std::optional<double> step;
    };
    const Case cases[] = {
        {"10Hz", "", 0.1},
        {"1Hz", "", 1.0},
        {"80Hz/90Hz", "3857", 1.0 / 90},
        {"80Hz/90Hz", " 3857 ", 1.0 / 90},
        {"80Hz/90Hz", "3850", 1.0 / 80},
        {"80Hz/90Hz", "", std::nullopt},  // the device type is not read yet
        {"", "3857", 0.0},                // no setting shown: no step to start from
    };
    for (const Case& c : cases) {
        showInSet("label_PAR_TCTRL_CYCLE1", QString::fromLatin1(c.cycle));
        showInSet("label_Mon_PAR_DEVICE_TYPE", QString::fromLatin1(c.deviceType));
        EXPECT_EQ(module().recorder().DSO_GetTimeStep(), c.step) << c.cycle << " / " << c.deviceType;
    }
}

TEST_F(RecorderE2e, TheTimeBaseWaitsForTheDeviceTypeAndAFailureReadsThePositionAgain)
{
    connect(false, 0, 1.0);
    ASSERT_TRUE(f.passUntil([this] { return module().cache().pointsInCache > 0; }));
    auto& cache = module().cache();
    auto& recorder = module().recorder();

    // A new start of the time base while the window shows no device type yet: the points wait.
    cache.DSO_ClearCache();
    showInSet("label_Mon_PAR_DEVICE_TYPE", QString());
    QThread::msleep(100);
    recorder.DSO_Run();
    EXPECT_TRUE(cache.hasPoints());
    EXPECT_FALSE(cache.firstDateTimeIsSet);
    EXPECT_TRUE(f.debugText().contains(QStringLiteral("Exception in DSO"))) << f.debugText().toStdString();

    // The step after a failure asks for the device's position again and goes on from there.
    const int positionRequests = test::countRequests(*device, QStringLiteral("?RSCC560100"));
    showInSet("label_Mon_PAR_DEVICE_TYPE", QStringLiteral("3857"));
    recorder.DSO_Run();
    EXPECT_EQ(test::countRequests(*device, QStringLiteral("?RSCC560100")), positionRequests + 1);
    QThread::msleep(100);
    recorder.DSO_Run();
    EXPECT_TRUE(cache.firstDateTimeIsSet);
    EXPECT_DOUBLE_EQ(cache.timeStep, 1.0 / 90);
    EXPECT_TRUE(f.serviceRuns());
}

TEST_F(RecorderE2e, AFailedAnswerWithTheLinkUpLosesNoRow)
{
    connect(false, 0, 1.0);
    const QString path = startLoggingFor(30);

    // Instance 4's answers cannot be read for a while: the points of those passes lack 4 to 6.
    sim::FailureModes garbled;
    garbled.answerForRequest = "?RSCC560401";
    garbled.answerPayload = "0000zz";
    device->setFailureModes(garbled);
    // Passes a few samples apart: each failed pass has fetched new points of instances 1 to 3 (back
    // to back, a pass right after the position was read again often finds none).
    const QDeadlineTimer failing(std::chrono::seconds(30));
    while (f.debugText().count(QStringLiteral("Exception in DSO")) < 5 && !failing.hasExpired()) {
        f.pass();
        QThread::msleep(25);
    }
    ASSERT_GE(f.debugText().count(QStringLiteral("Exception in DSO")), 5);
    device->setFailureModes({});
    const int before = module().cache().nrOfLogEntrys;
    ASSERT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > before + 90; }))
        << "the log goes on past the incomplete points";
    module().realtimeLog().DSO_CsvStopLogging();
    EXPECT_TRUE(f.serviceRuns()) << "an unreadable answer is no lost link";

    const Rows rows = rowsOf(path);
    EXPECT_EQ(f.get<QLabel>("label_DSO_NrOfLogEntrys")->text(), QString::number(rows.ids.size()));
    EXPECT_GT(rows.incomplete(), 0) << "the points of the failed passes, with empty fields";
    for (std::size_t i = 1; i < rows.ids.size(); ++i) {
        // Forward, each once; the re-read position skips only what came during a failed pass.
        ASSERT_GT(static_cast<std::uint16_t>(rows.ids[i] - rows.ids[i - 1]), 0) << "row " << i;
        ASSERT_LT(static_cast<std::uint16_t>(rows.ids[i] - rows.ids[i - 1]), 1000) << "row " << i;
        ASSERT_GT(rows.stamps[i], rows.stamps[i - 1]) << "row " << i;
    }
}

TEST_F(RecorderE2e, ALaggingChannelDelaysItsRowsButLosesNone)
{
    connect(false, 0, 1.0);
    device->setRecorderLag(4, 45);  // half a second behind the others
    const QString path = startLoggingFor(200);
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    EXPECT_EQ(rows.incomplete(), 0) << "the rows wait for the lagging channel";
    EXPECT_EQ(indexJumps(rows), 0);
    EXPECT_GT(rows.ids.size(), 200u);
    EXPECT_GE(static_cast<std::uint16_t>(device->recorderPosition() - rows.ids.back()), 45);
}

TEST_F(RecorderE2e, StampsRunForwardAcrossAWallClockStepAndADeviceStall)
{
    connect(false, 0, 1.0);
    const QString path = startLoggingFor(90);
    programClock->stepWallTime(std::chrono::seconds(-5));
    passFor(std::chrono::milliseconds(700));
    programClock->stepWallTime(std::chrono::seconds(10));
    passFor(std::chrono::milliseconds(700));
    device->setRecordMode(0);  // the device stops sampling
    passFor(std::chrono::seconds(3));
    device->setRecordMode(1);
    const int before = module().cache().nrOfLogEntrys;
    ASSERT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > before + 90; }));
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    ASSERT_GT(rows.stamps.size(), 300u);
    int gaps = 0;
    for (std::size_t i = 1; i < rows.stamps.size(); ++i) {
        const std::int64_t step = rows.stamps[i] - rows.stamps[i - 1];
        if (step > 1000) {
            ++gaps;  // the stall: the device took no samples
            EXPECT_GT(step, 2000) << "row " << i;
            continue;
        }
        // Within the time base's bounds: half to twice the nominal 11.1 ms, rounded to the ms.
        ASSERT_GE(step, 5) << "row " << i;
        ASSERT_LE(step, 23) << "row " << i;
    }
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(indexJumps(rows), 0) << "a paused device skips no index";
}

TEST_F(RecorderE2e, AfterAnOverrunTheSamplesKeepTheIndicesTheDeviceGaveThem)
{
    constexpr int kDepth = 270;  // three seconds at 90 Hz
    sim::DeviceOptions options;
    options.deviceType = kDeviceType90Hz;
    options.tcpPort = 0;
    options.recorder.depth = kDepth;
    device = startDevice(options);
    ASSERT_TRUE(device->setParameterValue(sim::pid::kControlSpeed, 1, 1));
    load({QStringLiteral("/IP"), test::hostOf(*device)});
    ASSERT_TRUE(f.passUntilConnected());
    const QString path = startLoggingFor(30);

    QThread::msleep(4500);  // the program stands while the device's ring laps
    const std::uint16_t resumed = device->recorderPosition();
    const int before = module().cache().nrOfLogEntrys;
    ASSERT_TRUE(f.passUntil([&] { return module().cache().nrOfLogEntrys > before + 300; }));
    module().realtimeLog().DSO_CsvStopLogging();

    const Rows rows = rowsOf(path);
    ASSERT_EQ(indexJumps(rows), 1) << "the samples the device no longer held are missing";
    std::size_t jump = 1;
    for (std::size_t i = 1; i < rows.ids.size(); ++i) {
        ASSERT_GT(rows.stamps[i], rows.stamps[i - 1]) << "row " << i;
        if (rows.ids[i] != (rows.ids[i - 1] + 1) % 65536) {
            jump = i;
        }
    }
    // The channels are read one after the other while the device's ring moves on: the points next
    // to the break may lack the values the device dropped first, and only those.
    for (std::size_t i = 0; i < rows.values.size(); ++i) {
        const bool complete =
            std::find(rows.values[i].begin(), rows.values[i].end(), false) == rows.values[i].end();
        EXPECT_TRUE(complete || (i + 20 >= jump && i < jump + 20)) << "row " << i << ", break at " << jump;
    }
    // The first sample after the stand is the oldest the device still held, filed under its index.
    const auto age = static_cast<std::uint16_t>(resumed - rows.ids[jump]);
    EXPECT_LE(age, kDepth);
    EXPECT_GE(age, kDepth - 45);
}

TEST_F(RecorderE2e, ADeviceThatAlwaysSaysMoreGetsABoundedPass)
{
    connect(false, 0, 1.0);
    ASSERT_TRUE(f.passUntil([this] { return module().cache().pointsInCache > 0; }));
    struct Case
    {
        const char* answer;
        int requests;
    };
    // Next position, "more", the number of samples, the samples.
    const Case cases[] = {
        {"0001010000", 1},                                                 // no samples, yet "more"
        {"000101000140490FDB", monitor::RecorderCache::kMaxRequest / 50},  // one sample, always "more"
    };
    for (const Case& c : cases) {
        sim::FailureModes endless;
        endless.answerForRequest = "?RSCC560101";
        endless.answerPayload = c.answer;
        device->setFailureModes(endless);
        device->clearRequestLog();
        module().recorder().DSO_Run();
        EXPECT_EQ(test::countRequests(*device, QStringLiteral("?RSCC560101")), c.requests) << c.answer;
        EXPECT_EQ(test::countRequests(*device, QStringLiteral("?RSCC560201")), 1)
            << "instance 2 is read next";
    }
    device->setFailureModes({});
    EXPECT_TRUE(f.serviceRuns());
}

}  // namespace
}  // namespace soltara
