// The recorder and its logs against the virtual device over TCP, without a window: what they report
// goes into their state, and what they read of the device's configuration comes from the parameter
// set the walks fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "../link/fake_link_window.h"
#include "common/clock.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "monitor/debug_log_file.h"
#include "monitor/realtime_csv_log.h"
#include "monitor/recorder.h"
#include "monitor/recorder_cache.h"
#include "monitor/recorder_state.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "presentation/parameter_walks.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "support/tcp_link.h"

namespace soltara {
namespace {

using monitor::RecorderState;

constexpr int kDeviceType90Hz = 3857;

struct IgnoredStatus : presentation::StatusLine
{
    QString text() const override { return {}; }
    void show(const QString&) override {}
};

/// A 90 Hz device at ten times its speed, the program's parameter side connected to it, and the
/// recorder's steps with their state; every part the state announces is kept in `announced`.
struct Recording
{
    Recording()
    {
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.deviceType = kDeviceType90Hz;
        options.timeScale = 0.1;
        device = std::make_unique<sim::VirtualDevice>(options);
        EXPECT_TRUE(device->start());
        EXPECT_TRUE(device->setParameterValue(sim::pid::kControlSpeed, 1, 1));  // "80Hz/90Hz"
        EXPECT_TRUE(test::connectOverTcp(link, window, *device));
        // The control speed's items, as the window gives them.
        set.setChoices(*set.indexOf(QStringLiteral("label_PAR_TCTRL_CYCLE1")),
                       {"", "10Hz", "80Hz/90Hz", "1Hz"});
        QObject::connect(&state, &RecorderState::changed,
                         [this](RecorderState::Part part) { announced.push_back(part); });
    }

    /// Runs the recorder's step, as the service passes do, until `done` or half a minute has passed.
    template <typename Done>
    bool runUntil(Done done)
    {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            recorder.DSO_Run();
            QThread::msleep(5);
        }
        return done();
    }

    int announcements(RecorderState::Part part) const
    {
        return static_cast<int>(std::count(announced.begin(), announced.end(), part));
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::VirtualDevice> device;
    link::testing::FakeLinkWindow window;
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache limits{window};
    params::ParameterCommands commands{link, limits};
    presentation::ParameterSet set{limits};
    IgnoredStatus status;
    presentation::ParameterWalks walks{set, link, commands, limits, status, {}};
    SystemClock clock;
    monitor::RecorderCache cache;
    RecorderState state;
    monitor::RealtimeCsvLog log{window, cache, state};
    monitor::Recorder recorder{set, link, window, clock, cache, log, state};
    std::vector<RecorderState::Part> announced;
};

TEST(RecorderWithoutAWindow, ReportsPointsRateAndLogInItsStateAndTakesTheCycleFromTheSet)
{
    Recording r;
    EXPECT_EQ(r.recorder.DSO_GetTimeStep(), 0.0) << "no control speed in the set yet";
    r.walks.readLimits();
    r.walks.readConfiguration();
    r.walks.pollMonitored();
    ASSERT_EQ(r.set.find(QStringLiteral("label_PAR_TCTRL_CYCLE1"))->shown, "80Hz/90Hz");
    EXPECT_EQ(r.recorder.DSO_GetTimeStep(), 1.0 / 90) << "the device type read into the set: 90 Hz";

    const QString path = r.dir.filePath("realtime.csv");
    ASSERT_TRUE(r.log.DSO_CsvStartLogging(path));
    EXPECT_TRUE(r.state.realtimeLogging());
    ASSERT_TRUE(r.runUntil([&] { return r.state.measuredRate() && r.state.realtimeLogRows() > 100; }));
    // The time base keeps its step within half and twice the nominal one the set gave: 90 Hz.
    EXPECT_GE(*r.state.measuredRate(), 45.0);
    EXPECT_LE(*r.state.measuredRate(), 180.0);
    EXPECT_GT(r.state.pointsInCache(), 100);
    EXPECT_EQ(r.state.pointsInCache(), r.cache.pointsInCache);
    EXPECT_EQ(r.state.realtimeLogRows(), r.cache.nrOfLogEntrys);

    r.log.DSO_CsvStopLogging();
    EXPECT_FALSE(r.state.realtimeLogging());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), r.state.realtimeLogRows() + 1) << "the header and the rows counted";

    // A log on a full disk stops at once: the state says so, with no row counted.
    EXPECT_FALSE(r.log.DSO_CsvStartLogging(QStringLiteral("/dev/full")));
    EXPECT_FALSE(r.state.realtimeLogging());
    EXPECT_EQ(r.state.realtimeLogRows(), 0);
    ASSERT_FALSE(r.window.messages.isEmpty());
    EXPECT_TRUE(r.window.messages.back().contains("/dev/full")) << r.window.messages.back().toStdString();
}

TEST(RecorderWithoutAWindow, TheDebugLogWritesTheAdcReadingThePollPutIntoTheSet)
{
    Recording r;
    r.walks.readLimits();
    r.walks.pollMonitored();
    const QString reading = r.set.find(QStringLiteral("label_MoniTempObj1_ADC"))->shown;
    ASSERT_FALSE(reading.isEmpty());

    ManualClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
    monitor::DebugLogFile logFile(r.set, r.state, r.window, clock, r.dir.filePath("soltara-service"),
                                  QString());
    logFile.open_new_file();
    ASSERT_TRUE(logFile.isOpen());
    EXPECT_EQ(r.state.debugLogPath(), logFile.path());
    EXPECT_EQ(r.announcements(RecorderState::Part::DebugLogPath), 1);
    logFile.Debug_WriteMonitorDataToFile();
    logFile.Stop_Log_file();

    QFile file(logFile.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "TimeStamp ADC1 ADC2\r\n50829000 " + reading.toLocal8Bit() + " \r\n");

    // A file that cannot be made: the state names the one that was tried.
    monitor::DebugLogFile elsewhere(r.set, r.state, r.window, clock,
                                    r.dir.filePath("missing/soltara-service"), QString());
    elsewhere.open_new_file();
    EXPECT_FALSE(elsewhere.isOpen());
    EXPECT_EQ(r.state.debugLogPath(), r.dir.filePath("missing/soltara-service_20240305140709.txt"));
}

}  // namespace
}  // namespace soltara
