// Lookup tables against the virtual device: loading, the paged download, execution control, and
// the same through the remote command, the whole program driven by its passes.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

#include "app/device_services.h"
#include "common/pending_actions.h"
#include "lut/lookup_table_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"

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
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.timeScale = 0.01;
        device = startDevice(options);
        load({QStringLiteral("/IP"), test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
    }

    lut::LookupTableModule& module() { return f.form->deviceServices().lookupTables(); }
    QString text(const char* label) const { return f.get<QLabel>(label)->text(); }
    int progress() const { return f.get<QProgressBar>("progressBar_LUT_Download")->value(); }

    /// Downloads the loaded table and waits until the device has analysed it.
    void download()
    {
        f.get<QPushButton>("button_LUT_Download")->click();
        ASSERT_TRUE(f.passUntil([this] { return text("label_LUT_Download_Info") == "Download Successful"; }))
            << text("label_LUT_Download_Info").toStdString();
        ASSERT_TRUE(f.passUntil([this] { return text("label_LUT1_Status") == "Ready (Data Table OK)"; }))
            << text("label_LUT1_Status").toStdString();
    }

    QByteArray ask(const QByteArray& request)
    {
        if (!station) {
            station = std::make_unique<test::RemoteStation>(
                f, f.form->deviceServices().commandServer().listeningPort());
        }
        return station->ask(request);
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
    device->setLookupTableBusy(1, 2);
    device->clearRequestLog();

    f.get<QPushButton>("button_LUT_Download")->click();
    QStringList seen;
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

TEST_F(LookupTableE2e, AStartWithAnUnreadableTableIdWritesNothing)
{
    ASSERT_TRUE(module().loadFile(f.writeFile("t.csv", waitTable(1, 10))).loaded());
    download();
    device->clearRequestLog();
    f.get<QLineEdit>("textBox_LUT1_TableToExe")->setText("abc");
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
    EXPECT_TRUE(ask(">Lookup Table\r").startsWith(">ERROR Exception: "));

    EXPECT_EQ(ask(">Lookup Table|Load|" + f.writeFile("waits.csv", waitTable(6, 100000)).toUtf8() + "\r"),
              ">OK\r\n");
    EXPECT_EQ(ask(">Lookup Table|Download\r"), ">OK\r\n");
    QByteArray status;
    ASSERT_TRUE(f.passUntil([&] {
        status = ask(">Lookup Table|Get Status\r");
        return status.startsWith(">Download Successful|100|Ready (Data Table OK)|");
    })) << status.toStdString();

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
        return !lines.isEmpty() && status == "Ready (Data Table OK)";
    })) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains("Executing Line 6"))
        << "inside the repeat block: " << lines.join(", ").toStdString();
}

}  // namespace
}  // namespace soltara
