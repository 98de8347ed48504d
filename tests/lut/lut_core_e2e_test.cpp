// The table download and channel 1's execution control against the virtual device over loopback TCP,
// without a window: what they report goes into the feature's state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "../link/fake_link_window.h"
#include "../support/test_files.h"
#include "common/clock.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "lut/lookup_table.h"
#include "lut/lookup_table_requests.h"
#include "lut/lookup_table_state.h"
#include "lut/lut_channel.h"
#include "lut/lut_download.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "sim/virtual_device.h"
#include "support/tcp_link.h"

using namespace soltara;

namespace {

/// Table 1 with `waits` waits of `waitMs` each: `waits` + 3 records.
QByteArray waitTable(int waits, int waitMs)
{
    // The title, the two TABLE_INFO lines for table 1 and the EOF frame the waits; without the EOF
    // line the load would be refused.
    QByteArray table = "Instruction;Field 1;Field 2\nTABLE_INFO;START;1\n";
    for (int i = 0; i < waits; ++i) {
        table += "WAIT;TIME;" + QByteArray::number(waitMs) + "\n";
    }
    return table + "TABLE_INFO;END;1\nEOF;;\n";
}

/// A device with its delays a hundred times shorter, the link connected to it, and the lookup table
/// feature's cores on the feature's state.
struct TableOnDevice : ::testing::Test, test::ParameterSide
{
    void SetUp() override
    {
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.timeScale = 0.01;
        device = std::make_unique<sim::VirtualDevice>(options);
        // A failed ASSERT in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a connection.
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(test::connectOverTcp(link, window, *device));
    }

    void load(const QByteArray& csv)
    {
        const QString path = dir.filePath(QStringLiteral("table.csv"));
        test::writeAll(path, csv);
        // A failed ASSERT returns from load() only; the test itself goes on with its next line.
        ASSERT_TRUE(table.load(path, QLocale::c()).loaded());
    }

    /// Steps the download until it has ended; each step's progress, status text and whether it runs.
    QStringList downloadSteps()
    {
        QStringList steps;
        requests.download = true;
        // isRunning() is still false before the first step, so i == 0 lets that one through. A
        // download that is refused at once gives a single entry, and 50 steps are the limit for
        // one that does not end.
        for (int i = 0; i < 50 && (i == 0 || download.isRunning()); ++i) {
            download.LUT_DownloadManager();
            steps << QStringLiteral("%1 %2 %3")
                         .arg(QString::number(state.downloadProgress()), state.downloadInfo(),
                              state.downloading() ? QStringLiteral("running") : QStringLiteral("ended"));
        }
        return steps;
    }

    /// Reads the table status until it is `text` (the device analyses and runs on its own time).
    bool statusBecomes(const QString& text)
    {
        // The 20 seconds are real time, not the fixture's ManualClock, and the status is read
        // again without a pause.
        const QDeadlineTimer deadline(std::chrono::seconds(20));
        while (!deadline.hasExpired()) {
            channel.readStatus();
            if (state.tableStatus() == text) {
                return true;
            }
        }
        return false;
    }

    void show(const char* name, const char* text)
    {
        set.setShown(set.indexOf(QLatin1String(name)).value(), QString::fromUtf8(text), QString());
    }

    QTemporaryDir dir;
    std::unique_ptr<sim::VirtualDevice> device;
    lut::LookupTableRequests requests;
    ManualClock clock;
    lut::LookupTableState state;
    lut::LookupTable table;
    // Declared after the state, requests, table and clock it shares with the tests, because
    // members are built in this order; the link comes from the base class, which is built earlier
    // still.
    lut::LutDownload download{state, link, requests, table, clock, std::chrono::seconds(30)};
    QStringList errors;
    lut::LutChannelControl channel{state, commands, set, requests,
                                   [this](const QString& text) { errors << text; }};
};

TEST_F(TableOnDevice, TheDownloadReportsProgressStatusAndThatItRunsInTheState)
{
    // With no table loaded, the first step both refuses and ends the download.
    EXPECT_EQ(downloadSteps(), QStringList{"0 No lookup table loaded. Load a CSV file first. ended"});

    load(waitTable(30, 10));  // 33 records: two pages
    device->setLookupTableBusy(1, 1);
    // Progress stands still while the device is busy: 1, 96 and 99 each come twice. The two pages
    // show as one Downloading step, so their number is checked on the device.
    EXPECT_EQ(downloadSteps(),
              (QStringList{"1 Start Erasing... running", "1 Device is Busy. Waiting... running",
                           "96 Downloading... running", "96 Device is Busy. Waiting... running",
                           "99 Analyzing Data... running", "99 Device is Busy. Waiting... running",
                           "100 Download Successful ended"}));
    EXPECT_EQ(device->lookupTablePagesAccepted(), 2);
    EXPECT_TRUE(statusBecomes("Ready (Data Table OK)")) << state.tableStatus().toStdString();

    // A device that stays busy past the limit, then a cancel: each ends the download in the state.
    device->setLookupTableBusy(1000000, 0);
    requests.download = true;
    // The first step starts the erase and the second finds the device busy. 31 seconds on the
    // ManualClock then pass the 30 second limit given to the download, so the third step gives up
    // without a real wait.
    download.LUT_DownloadManager();
    download.LUT_DownloadManager();
    clock.advance(std::chrono::seconds(31));
    download.LUT_DownloadManager();
    EXPECT_EQ(state.downloadInfo(), "Error. Device stayed busy for more than 30 s. Please Try again.");
    EXPECT_FALSE(state.downloading());
    // The failure does not block a new request: the download runs again at once, and cancel() ends
    // it.
    requests.download = true;
    download.LUT_DownloadManager();
    ASSERT_TRUE(state.downloading());
    EXPECT_TRUE(download.cancel());
    EXPECT_EQ(state.downloadInfo(), "Download cancelled.");
    EXPECT_FALSE(state.downloading());
}

TEST_F(TableOnDevice, TheHintFollowsTheConfigurationAsShown)
{
    // In the last row neither text fits, and the hint about the input selection comes out, not the
    // one about the output.
    const struct
    {
        const char* outputEnable;
        const char* inputSelection;
        const char* hint;
    } cases[] = {
        {"Live OFF/ON", "Temperature Controller", ""},
        {"Static ON", "Temperature Controller", "Please set 'Output Enable' to 'Live OFF/ON'"},
        {"Live OFF/ON", "Static Current/Voltage",
         "Please set 'Output Stage Control Input Selection' to 'Temperature Controller'"},
        {"N/A", "N/A", "Please set 'Output Stage Control Input Selection' to 'Temperature Controller'"},
    };
    for (const auto& c : cases) {
        show("label_PAR_TEC_EN1", c.outputEnable);
        show("label_PAR_TEC1_MODE", c.inputSelection);
        channel.showHint();
        EXPECT_EQ(state.hint(), c.hint) << c.outputEnable << ", " << c.inputSelection;
    }
}

TEST_F(TableOnDevice, AStartTakesTheFieldsFromTheStateAndTheStatusFollowsTheRun)
{
    load(waitTable(3, 1000000));  // waits of ten seconds at the device's time scale
    downloadSteps();
    ASSERT_TRUE(statusBecomes("Ready (Data Table OK)")) << state.tableStatus().toStdString();

    // The blanks around the table number are accepted: kTableId reads 1 on the device after the
    // second try.
    state.setTableToExecute(" 1 ");
    state.setExecutions("x");
    requests.start = true;
    // Cleared just before the call, so that a VSCB line in the log would have to come from the
    // refused start.
    device->clearRequestLog();
    channel.LUT_EventsCH1();
    EXPECT_EQ(errors, QStringList{"CH1 Nor of Executions is out of Range"});
    EXPECT_TRUE(device->requestLog().filter(QStringLiteral("VSCB")).isEmpty()) << "nothing written";

    // Only the executions are corrected; the table number stays in the state from the first try.
    state.setExecutions("1");
    requests.start = true;
    channel.LUT_EventsCH1();
    EXPECT_TRUE(channel.statusMayChange());
    EXPECT_EQ(device->vexaParameterRaw(lut::vexa_id::kTableId), 1u);
    // A wait of ten seconds is long enough for the repeated status reads to catch the line while
    // it runs.
    EXPECT_TRUE(statusBecomes("Executing Line 3")) << state.tableStatus().toStdString();
    // The cancel goes through the same LUT_EventsCH1() call as the start. The status returns to
    // Ready, so the table is still there after the stop.
    requests.cancel = true;
    channel.LUT_EventsCH1();
    EXPECT_TRUE(statusBecomes("Ready (Data Table OK)")) << state.tableStatus().toStdString();
    // Still just the error of the refused start; neither the good start nor the cancel added one.
    EXPECT_EQ(errors.size(), 1);
}

}  // namespace
