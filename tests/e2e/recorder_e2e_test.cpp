// The recorder against the virtual device: the real-time log of a minute of 90 Hz data across the
// wrap of the sample index, a lost link, logs whose files are deleted, replaced or fill the disk, and
// the remote "DSO" command.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

#include "app/device_services.h"
#include "common/clock.h"
#include "monitor/recorder_module.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "support/file_size_limit.h"
#include "support/program_fixture.h"
#include "support/test_files.h"

namespace soltara {
namespace {

constexpr int kDeviceType90Hz = 3857;
constexpr std::uint16_t kRecordMode = 52309;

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
        ASSERT_TRUE(f.passUntilConnected(1000));
        ASSERT_EQ(device->recorderRate(), 90);
    }

    monitor::RecorderModule& module() { return f.form->deviceServices().recorder(); }

    /// The data rows' sample indices and the number of connection-lost rows of a log.
    struct Rows
    {
        std::vector<int> ids;
        int connectionLost = 0;
        int formulas = 0;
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
            } else {
                EXPECT_EQ(fields.size(), 10) << lines[i].toStdString();
                rows.ids.push_back(fields[3].toInt());
            }
        }
        return rows;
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
        monitor::DebugLogFile log(f.form->controls(), *f.form, clock,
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
        EXPECT_EQ(f.get<QLabel>("label_log_file")->text(), path) << "the label keeps the path";
    }
}

TEST_F(RecorderE2e, GetAllDataSendsTheNewestPointsPerChannel)
{
    connect(false, 0, 1.0, {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
    ASSERT_TRUE(device->setVexaParameterRaw(kRecordMode, 1, 0));  // paused: nothing new arrives
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    auto& cache = module().cache();
    cache.DSO_ClearCache();
    for (std::uint16_t id = 0; id < 3; ++id) {
        for (int channel = 1; channel <= 6; ++channel) {
            cache.DSO_AddDataPointToCache(channel, static_cast<std::uint16_t>(40000 + id),
                                          static_cast<float>(channel) + 0.5f * id);
        }
    }
    cache.DSO_FillFirstDateTime(QDateTime::currentMSecsSinceEpoch(), 0.1);
    cache.DSO_FindNewestFullySetPos();
    ASSERT_EQ(cache.pointsInCache, 3);

    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    const QByteArray reply = station.ask(">DSO|GET ALL DATA<DSO|SET RECORD MODE|1<DSO|OTHER\r");
    EXPECT_EQ(
        reply,
        ">OK|1;1.5;2|2;2.5;3|3;3.5;4|4;4.5;5|5;5.5;6|6;6.5;7|<OK<Error Field 1 Parameter not supported\r\n");
    EXPECT_EQ(device->recordMode(), 1);
}

}  // namespace
}  // namespace soltara
