// Lookup tables against the virtual device: loading, the paged download, execution control, and
// the same through the remote command, the whole program driven by its passes.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpSocket>
#include <QThread>

#include <vector>

#include "app/access_levels.h"
#include "app/device_services.h"
#include "common/clock.h"
#include "lut/lookup_table_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

const char kTitle[] = "Instruction;Field 1;Field 2\n";

/// Table 1 with `waits` waits of `waitMs` each: `waits` + 3 records.
QByteArray waitTable(int waits, int waitMs)
{
    QByteArray table = QByteArray(kTitle) + "TABLE_INFO;START;1\n";
    for (int i = 0; i < waits; ++i) {
        table += "WAIT;TIME;" + QByteArray::number(waitMs) + "\n";
    }
    return table + "TABLE_INFO;END;1\nEOF;;\n";
}

class LookupTableE2e : public test::ProgramFixture
{
protected:
    // The device starts before the program, because its address and port go onto the command line.
    // A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sim::DeviceOptions options;
        options.tcpPort = 0;
        // Waits run at a hundredth of their length: 100000 ms in a table last one second, 10 ms a
        // tenth of a millisecond.
        options.timeScale = 0.01;
        device = startDevice(options);
        load({QStringLiteral("/IP"), test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
    }

    lut::LookupTableModule& module() { return f.form->deviceServices().module<lut::LookupTableModule>(); }
    QString text(const char* label) const { return f.get<QLabel>(label)->text(); }
    int progress() const { return f.get<QProgressBar>("progressBar_LUT_Download")->value(); }

    /// Downloads the loaded table and waits until the device has analysed it.
    void download()
    {
        // Two waits in turn: the first ends when the program reports the download as done, the
        // second when the table status, shown in another label, says that the table is ready to
        // start. A failed check leaves this helper, not the test that called it.
        f.get<QPushButton>("button_LUT_Download")->click();
        ASSERT_TRUE(f.passUntil([this] { return text("label_LUT_Download_Info") == "Download Successful"; }))
            << text("label_LUT_Download_Info").toStdString();
        ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Ready (Data Table OK)"; }))
            << text("label_LUT1_Status").toStdString();
    }

    QByteArray ask(const QByteArray& request)
    {
        // The station is created for the first request and then kept, so tests that stay with the
        // window open no remote connection and later requests share one station.
        if (!station) {
            station = std::make_unique<test::RemoteStation>(
                f, f.form->deviceServices().commandServer().listeningPort());
        }
        return station->ask(request);
    }

    QPushButton* downloadButton() const { return f.get<QPushButton>("button_LUT_Download"); }
    bool downloading() { return module().tableDownload().isRunning(); }

    /// Starts the download of the loaded table with the device answering every page "busy".
    void startStuckDownload()
    {
        // A million busy answers per page outlast a test, so the download hangs until the test
        // calls setLookupTableBusy(0, 0), cancels it or drops the link. The second number is for
        // the analysis after the pages.
        device->setLookupTableBusy(1000000, 0);
        downloadButton()->click();
        ASSERT_TRUE(f.passUntil([this] {
            return text("label_LUT_Download_Info") == "Device is Busy. Waiting...";
        })) << text("label_LUT_Download_Info").toStdString();
        ASSERT_TRUE(downloading());
    }

    /// Cuts the device's connection after its next answer, and every new one at once, until `reconnect`.
    void dropTheLink()
    {
        sim::FailureModes modes;
        // The connection is cut only after a further answer, so passes are needed to get there.
        // The mode stays set, so that the program cannot get back before reconnect() clears it.
        modes.closeAfter = 1;
        device->setFailureModes(modes);
        ASSERT_TRUE(f.passUntil([this] { return !serviceRuns(); }));
    }
    void reconnect()
    {
        device->setFailureModes({});
        ASSERT_TRUE(f.passUntil([this] { return serviceRuns(); }));
    }

    std::unique_ptr<sim::VirtualDevice> device;
    std::unique_ptr<test::RemoteStation> station;
};

TEST_F(LookupTableE2e, SendsPagesWithTheirProgressAndRepeatsBusyOnes)
{
    // 33 records: two pages.
    ASSERT_TRUE(module().loadFile(f.writeFile("33.csv", waitTable(30, 10))).loaded());
    EXPECT_EQ(text("label_LUT_Download_Info"), "Lookup Table loaded successfull");
    ASSERT_EQ(module().table().LUT_NrOfRecords(), 33u);
    // One busy answer for each page and two for the analysis. That makes seven requests: page 0
    // twice, page 1 twice and ?LT2 three times.
    device->setLookupTableBusy(1, 2);
    device->clearRequestLog();

    f.get<QPushButton>("button_LUT_Download")->click();
    QStringList seen;
    // One entry is taken after each pass, so the list shows what a user sees from pass to pass.
    // The bound of 20 ends the loop if the download hangs, and the comparison then prints the
    // whole sequence reached.
    for (int i = 0; i < 20 && text("label_LUT_Download_Info") != "Download Successful"; ++i) {
        pass();
        seen << QStringLiteral("%1 %2").arg(progress()).arg(text("label_LUT_Download_Info"));
    }
    EXPECT_EQ(seen, (QStringList{"1 Start Erasing...", "1 Device is Busy. Waiting...", "96 Downloading...",
                                 "96 Device is Busy. Waiting...", "99 Analyzing Data...",
                                 "99 Device is Busy. Waiting...", "99 Device is Busy. Waiting...",
                                 "100 Download Successful"}));
    EXPECT_EQ(test::countRequests(*device, "?LT100000000"), 2) << "page 0 again after busy";
    EXPECT_EQ(test::countRequests(*device, "?LT100000001"), 2);
    EXPECT_EQ(test::countRequests(*device, "?LT2"), 3);
    EXPECT_EQ(device->lookupTablePagesAccepted(), 2);
    for (std::size_t index = 0; index < 33; ++index) {
        const auto record = device->lookupTableRecord(index);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->word0, module().table().record(index).word0) << index;
        EXPECT_EQ(record->word1, module().table().record(index).word1) << index;
    }
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Ready (Data Table OK)"; }));
}

TEST_F(LookupTableE2e, APageTheDeviceRefusesEndsTheDownloadButNotTheLink)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("33.csv", waitTable(30, 10))).loaded());
    sim::FailureModes modes;
    // The page number is the eight digits behind ?LT1, so this text hits the second page and the
    // first is still accepted. The wait stops at any error text; the exact comparison after it
    // shows which one came.
    modes.errorForRequest = "?LT100000001";
    modes.errorCode = 0x05;
    device->setFailureModes(modes);

    downloadButton()->click();
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT_Download_Info").startsWith("Error"); }))
        << text("label_LUT_Download_Info").toStdString();
    EXPECT_FALSE(downloading());
    EXPECT_EQ(text("label_LUT_Download_Info"),
              "Error. The table was refused by the device (error code 5). Please Try again.");
    EXPECT_TRUE(serviceRuns()) << "a refusal is an answer: the link stays";
}

TEST_F(LookupTableE2e, ShowsTheExecutingLineAndCancelStopsIt)
{
    // Waits of a second at the device's time scale.
    ASSERT_TRUE(module().loadFile(f.writeFile("waits.csv", waitTable(6, 100000))).loaded());
    download();
    f.get<QLineEdit>("textBox_LUT1_TableToExe")->setText("1");
    f.get<QLineEdit>("textBox_LUT1_NrOfRep")->setText("1");
    f.get<QPushButton>("button_LUT1_Start")->click();
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Executing Line 3"; }))
        << text("label_LUT1_Status").toStdString() << ": the first wait is on line 3";
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Executing Line 4"; }))
        << text("label_LUT1_Status").toStdString();
    f.get<QPushButton>("button_LUT1_Cancel")->click();
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Ready (Data Table OK)"; }))
        << text("label_LUT1_Status").toStdString();
    EXPECT_EQ(device->lookupTableStatus(), 3);
}

TEST_F(LookupTableE2e, ALineTheDeviceDoesNotReportIsNeverShown)
{
    // Waits of ten seconds at the device's time scale: the table runs through the whole test.
    ASSERT_TRUE(module().loadFile(f.writeFile("waits.csv", waitTable(3, 1000000))).loaded());
    download();
    f.get<QLineEdit>("textBox_LUT1_TableToExe")->setText("1");
    f.get<QLineEdit>("textBox_LUT1_NrOfRep")->setText("1");
    f.get<QPushButton>("button_LUT1_Start")->click();
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Executing Line 3"; }))
        << text("label_LUT1_Status").toStdString();

    // The executed record (52003) is refused: the status is read, the line is not.
    sim::FailureModes modes;
    // 52003 is CB23 in hex and 01 the instance, so this hits the request for the line and leaves
    // the status request, CB22, answered.
    modes.errorForRequest = "?VRCB2301";
    device->setFailureModes(modes);
    device->clearRequestLog();
    QStringList shown;
    // Three passes give three refused reads. The label keeps the last line that the device did
    // report, and the refusals do not end the link.
    for (int i = 0; i < 3; ++i) {
        pass();
        shown << text("label_LUT1_Status");
    }
    EXPECT_EQ(shown, QStringList(3, "Executing Line 3"));
    EXPECT_EQ(test::countRequests(*device, "?VRCB2301"), 3) << "asked again in every pass";
    EXPECT_TRUE(serviceRuns());

    // With the line readable again the table is followed as before, to its cancelled end.
    device->setFailureModes({});
    f.get<QPushButton>("button_LUT1_Cancel")->click();
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Ready (Data Table OK)"; }))
        << text("label_LUT1_Status").toStdString();
}

TEST_F(LookupTableE2e, AStartWithAnUnreadableTableIdWritesNothing)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("t.csv", waitTable(1, 10))).loaded());
    download();
    device->clearRequestLog();
    f.get<QLineEdit>("textBox_LUT1_TableToExe")->setText("abc");
    // Both clicks come before a pass, so start and cancel are pending together. The first pass
    // takes the start, whose id is not a number, and writes nothing; the second sends the cancel.
    f.get<QPushButton>("button_LUT1_Start")->click();
    f.get<QPushButton>("button_LUT1_Cancel")->click();
    pass();
    EXPECT_TRUE(f.debugText().contains("CH1 Table ID to execute is out of Range"));
    EXPECT_EQ(test::countRequests(*device, "VSCB"), 0) << "nothing written, the cancel waits a pass";
    pass();
    EXPECT_EQ(test::countRequests(*device, "VSCB2101"), 1) << "then the cancel goes out";
}

TEST_F(LookupTableE2e, AFailedLoadDisablesDownloadUntilTheNextGoodOne)
{
    // This local pointer hides the fixture's method of the same name, so it is used without a call
    // here.
    auto* downloadButton = f.get<QPushButton>("button_LUT_Download");
    EXPECT_FALSE(downloadButton->isEnabled());
    ASSERT_TRUE(module().loadFile(f.writeFile("good.csv", waitTable(1, 10))).loaded());
    EXPECT_TRUE(downloadButton->isEnabled());

    const auto failed =
        module().loadFile(f.writeFile("bad.csv", QByteArray(kTitle) + "TABLE_INFO;START;1\nWAIT;TIME;-1\n"));
    EXPECT_EQ(failed.message, "Error in Field2 Conversion on Line 3 (Positive Int32 expected)");
    EXPECT_EQ(text("label_LUT_Download_Info"), "Error while Enummeration.");
    EXPECT_FALSE(downloadButton->isEnabled()) << "the table in memory is half overwritten and unsealed";
    EXPECT_EQ(ask(">Lookup Table|Download\r"), ">ERROR no table loaded\r\n");

    ASSERT_TRUE(module().loadFile(f.writeFile("good.csv", waitTable(1, 10))).loaded());
    EXPECT_TRUE(downloadButton->isEnabled());
}

TEST_F(LookupTableE2e, TheRemoteCommandRunsTheWholeFlow)
{
    EXPECT_EQ(ask(">Lookup Table|Load|" + f.dir.filePath("missing.csv").toUtf8() + "\r"),
              ">ERROR file does not exist\r\n");
    EXPECT_EQ(ask(">Lookup Table|Load|" +
                  f.writeFile("bad.csv", QByteArray(kTitle) + "table_info;START;1\n").toUtf8() + "\r"),
              ">ERROR Error in Instruction Enummeration on Line 2\r\n");
    EXPECT_EQ(ask(">Lookup Table|Frobnicate\r"), ">Error Field 1 Parameter not supported\r\n");
    // Without any field the answer is an exception text, whereas an unknown action gets its own
    // reply. Only the beginning is compared, so the wording behind it is free.
    EXPECT_TRUE(ask(">Lookup Table\r").startsWith(">ERROR Exception: "));

    EXPECT_EQ(ask(">Lookup Table|Load|" + f.writeFile("waits.csv", waitTable(6, 100000)).toUtf8() + "\r"),
              ">OK\r\n");
    EXPECT_EQ(ask(">Lookup Table|Download\r"), ">OK\r\n");
    QByteArray status;
    ASSERT_TRUE(f.passUntil([&] {
        status = ask(">Lookup Table|Get Status\r");
        return status.startsWith(">Download Successful|100|Ready (Data Table OK)|");
    })) << status.toStdString();

    // A refused start must leave the boxes alone: the table box still holds 0. The accepted one
    // after it fills them, so the repeat box then shows 2.
    EXPECT_TRUE(ask(">Lookup Table|Start|abc|1\r").startsWith(">ERROR Exception: "));
    EXPECT_EQ(f.get<QLineEdit>("textBox_LUT1_TableToExe")->text(), "0") << "a refused start fills nothing";
    EXPECT_EQ(ask(">Lookup Table|Start|1|2\r"), ">OK\r\n");
    EXPECT_EQ(f.get<QLineEdit>("textBox_LUT1_NrOfRep")->text(), "2");
    ASSERT_TRUE(f.passUntil([&] {
        status = ask(">Lookup Table|Get Status\r");
        return status.contains("|Executing Line ");
    })) << status.toStdString();
    EXPECT_EQ(ask(">Lookup Table|Cancel\r"), ">OK\r\n");
    ASSERT_TRUE(f.passUntil([&] {
        status = ask(">Lookup Table|Get Status\r");
        return status.contains("|Ready (Data Table OK)|");
    })) << status.toStdString();
}

TEST_F(LookupTableE2e, TheExampleTableRunsOnTheDevice)
{
    ASSERT_TRUE(
        module()
            .loadFile(QStringLiteral(SOLTARA_SOURCE_DIR "/docs/examples/lookup-table-ramp-wait-repeat.csv"))
            .loaded());
    download();
    f.get<QLineEdit>("textBox_LUT1_TableToExe")->setText("1");
    f.get<QLineEdit>("textBox_LUT1_NrOfRep")->setText("2");
    f.get<QPushButton>("button_LUT1_Start")->click();
    QStringList lines;
    ASSERT_TRUE(f.passUntil([&] {
        const QString status = text("label_LUT1_Status");
        if (status.startsWith("Executing Line ") && !lines.contains(status)) {
            lines << status;
        }
        // The label still says Ready from the download when the table is started, so Ready counts
        // as the end only after at least one line has been seen executing.
        return !lines.isEmpty() && status == "Ready (Data Table OK)";
    })) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains("Executing Line 6"))
        << "inside the repeat block: " << lines.join(", ").toStdString();
}

TEST_F(LookupTableE2e, ALoadDuringADownloadIsRefusedAndTheStartedTableGoesOut)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("a.csv", waitTable(30, 10))).loaded());
    // The records are copied before the download starts. Comparing with the module's table
    // afterwards could hide a load that had replaced it, because both sides might then hold the
    // new table.
    std::vector<lut::sLUT_Data_Record> sent;
    for (std::size_t index = 0; index < 33; ++index) {
        sent.push_back(module().table().record(index));
    }
    startStuckDownload();

    // The title alone compiles to no records: a loader that went ahead left the download dividing by 0.
    const auto refused = module().loadFile(f.writeFile("empty.csv", kTitle));
    EXPECT_EQ(refused.outcome, lut::LookupTable::LoadOutcome::Refused);
    EXPECT_TRUE(refused.message.contains("download is running")) << refused.message.toStdString();
    EXPECT_EQ(text("label_LUT_Download_Info"), "Device is Busy. Waiting...");
    const QByteArray other = f.writeFile("b.csv", waitTable(40, 20)).toUtf8();
    EXPECT_TRUE(
        ask(">Lookup Table|Load|" + other + "\r").startsWith(">ERROR Exception: A lookup table download"));
    // The other table would have given 43 records, so 33 shows that the refused loads left this
    // one alone.
    EXPECT_EQ(module().table().LUT_NrOfRecords(), 33u);

    device->setLookupTableBusy(0, 0);
    ASSERT_TRUE(f.passUntil([this] { return text("label_LUT_Download_Info") == "Download Successful"; }))
        << text("label_LUT_Download_Info").toStdString();
    for (std::size_t index = 0; index < sent.size(); ++index) {
        const auto record = device->lookupTableRecord(index);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->word0, sent[index].word0) << index;
        EXPECT_EQ(record->word1, sent[index].word1) << index;
    }
    EXPECT_EQ(ask(">Lookup Table|Load|" + other + "\r"), ">OK\r\n") << "loads again once it has ended";
}

TEST_F(LookupTableE2e, ASecondDownloadIsRefusedAndCancelStopsTheRunningOne)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("a.csv", waitTable(30, 10))).loaded());
    startStuckDownload();
    EXPECT_EQ(downloadButton()->text(), "Cancel");
    EXPECT_EQ(ask(">Lookup Table|Download\r"), ">ERROR busy\r\n");
    EXPECT_EQ(ask(">Reset\r"), ">ERROR busy\r\n") << "a reset would cut the table short";

    // The same button starts and cancels, and its text tells which a click will do. The cancel
    // takes effect inside the click, with no pass in between.
    downloadButton()->click();
    EXPECT_FALSE(downloading());
    EXPECT_EQ(text("label_LUT_Download_Info"), "Download cancelled.");
    EXPECT_EQ(downloadButton()->text(), "Download");
    device->setLookupTableBusy(0, 0);
    device->clearRequestLog();
    // Five idle passes give a leftover or queued download the chance to show itself. The text ?LT
    // matches the page requests as well as the analysis request.
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?LT"), 0) << "neither resumed nor queued";

    // The same from a station; its "Cancel" still cancels the table's execution.
    EXPECT_EQ(ask(">Lookup Table|Cancel Download\r"), ">ERROR no download running\r\n");
    device->setLookupTableBusy(1000000, 0);
    EXPECT_EQ(ask(">Lookup Table|Download\r"), ">OK\r\n");
    EXPECT_TRUE(downloading());
    EXPECT_EQ(ask(">Lookup Table|Cancel Download\r"), ">OK\r\n");
    EXPECT_FALSE(downloading());
    EXPECT_EQ(text("label_LUT_Download_Info"), "Download cancelled.");
    device->clearRequestLog();
    // This is about the table's execution and writes VSCB2101, the same request that the Cancel
    // button of the table sends; no ?LT request follows.
    EXPECT_EQ(ask(">Lookup Table|Cancel\r"), ">OK\r\n");
    EXPECT_EQ(test::countRequests(*device, "VSCB2101"), 1);
    EXPECT_EQ(test::countRequests(*device, "?LT"), 0);
}

TEST_F(LookupTableE2e, WithoutALinkTableRequestsAreRefusedAndNeverRunLater)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("a.csv", waitTable(30, 10))).loaded());
    startStuckDownload();
    dropTheLink();
    EXPECT_FALSE(downloading()) << "a download does not go on with whichever device answers next";
    EXPECT_EQ(text("label_LUT_Download_Info"), "Communication Timeout. Please Try again.");
    EXPECT_EQ(downloadButton()->text(), "Download");

    for (const char* request :
         {">Lookup Table|Download\r", ">Lookup Table|Start|1|1\r", ">Lookup Table|Cancel\r"}) {
        EXPECT_EQ(ask(request), ">ERROR COM\r\n") << request;
    }
    // The three clicks wait for the same pass, which answers them together; that is why the
    // expected text is one message with three refusals in a row.
    downloadButton()->click();
    f.get<QPushButton>("button_LUT1_Start")->click();
    f.get<QPushButton>("button_LUT1_Cancel")->click();
    pass();
    EXPECT_TRUE(
        f.debugText().contains("No device connected. The lookup table was not downloaded. The lookup "
                               "table was not started. The lookup table was not cancelled."))
        << f.debugText().toStdString();

    // The device is made ready and the log emptied before the link returns, so a request kept from
    // the time without a link would go through and be counted.
    device->setLookupTableBusy(0, 0);
    device->clearRequestLog();
    reconnect();
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?LT"), 0);
    EXPECT_EQ(test::countRequests(*device, "VSCB"), 0);
}

/// Shows `page` through every tab widget above it.
void showPage(test::Program& program, QWidget* page)
{
    program.form->accessLevels().applyLevel(AccessLevel::Customer);
    program.form->show();
    // Walks from the page up to the top window. QTabWidget keeps its pages in a QStackedWidget, so
    // the tab widget is a page's grandparent, and both casts must match before the tab is
    // selected. With nested tabs each outer level has to be switched too, or the page stays
    // hidden. Near the top the grandparent is null, which qobject_cast accepts.
    for (QWidget* widget = page; widget->parentWidget(); widget = widget->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(widget->parentWidget()->parentWidget());
            tabs && qobject_cast<QStackedWidget*>(widget->parentWidget())) {
            tabs->setCurrentWidget(widget);
        }
    }
}

TEST_F(LookupTableE2e, TheTableStatusIsReadOnlyWhenShownAskedForOrMoving)
{
    device->clearRequestLog();
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?VRCB22"), 0) << "page hidden, nothing runs";
    EXPECT_EQ(text("label_LUT1_Status"), "N/A");

    EXPECT_TRUE(ask(">Lookup Table|Get Status\r").startsWith(">|0|Not Initialized|"))
        << "a station gets the status as it is";
    // The station's question reads the status even with the page hidden, and the result also goes
    // to the label.
    EXPECT_EQ(text("label_LUT1_Status"), "Not Initialized");

    showPage(f, f.get<QWidget>("tabPage_LUT"));
    ASSERT_TRUE(f.get<QWidget>("tabPage_LUT")->isVisible());
    device->clearRequestLog();
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?VRCB22"), 3) << "once per pass while the page is shown";
}

TEST(LookupTableBusyLimit, TheDownloadEndsWhenTheDeviceStaysBusyTooLong)
{
    struct Case
    {
        const char* setting;  // lut/busyTimeoutMs, or none
        int limitMs;
        const char* error;
    };
    // Without a setting the limit is 30 s, 60000 is taken as it is, and 100 is raised to 5 s.
    const Case cases[] = {
        {nullptr, 30000, "Error. Device stayed busy for more than 30 s. Please Try again."},
        {"60000", 60000, "Error. Device stayed busy for more than 60 s. Please Try again."},
        {"100", 5000, "Error. Device stayed busy for more than 5 s. Please Try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "default");
        // Shared between the program and the test, so the limits pass by advance() and not by
        // waiting.
        auto clock = std::make_shared<ManualClock>();
        test::Program program(64, [&](Form1Settings& settings) {
            settings.clock = clock;
            if (c.setting) {
                // The temporary QSettings object is destroyed at the end of the statement and
                // writes its value to the file then, so the setting is on disk before this
                // callback returns.
                QSettings(settings.settingsFile, QSettings::IniFormat)
                    .setValue(QLatin1String(lut::LookupTableModule::kBusyTimeoutKey), c.setting);
            }
        });
        const auto device = test::startTcpDevice();
        program.startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
        ASSERT_TRUE(program.passUntilConnected());
        auto& module = program.form->deviceServices().module<lut::LookupTableModule>();
        ASSERT_TRUE(module.loadFile(program.writeFile("t.csv", waitTable(1, 10))).loaded());
        device->setLookupTableBusy(1000000, 0);
        const auto info = [&program] { return program.get<QLabel>("label_LUT_Download_Info")->text(); };

        program.get<QPushButton>("button_LUT_Download")->click();
        // The first pass starts the download and the second brings the first busy answer. The
        // manual clock stands still during both.
        program.pass();
        program.pass();
        ASSERT_EQ(info(), "Device is Busy. Waiting...");
        // Exactly the limit is still allowed and one millisecond more is not: in the default case
        // 30000 ms keep the download running and 30001 end it.
        clock->advance(std::chrono::milliseconds(c.limitMs));
        program.pass();
        EXPECT_EQ(info(), "Device is Busy. Waiting...") << "still within the limit";
        EXPECT_TRUE(module.tableDownload().isRunning());
        clock->advance(std::chrono::milliseconds(1));
        program.pass();
        EXPECT_EQ(info(), c.error);
        EXPECT_FALSE(module.tableDownload().isRunning());
        EXPECT_EQ(program.get<QPushButton>("button_LUT_Download")->text(), "Download");
    }
}

}  // namespace
}  // namespace soltara
