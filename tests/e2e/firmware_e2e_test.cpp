// Firmware updates against the virtual device's bootloader, the whole program driven by its passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "../link/fake_link_window.h"
#include "app/device_services.h"
#include "app/message_policy.h"
#include "common/clock.h"
#include "common/file_reader.h"
#include "config/configuration_module.h"
#include "firmware/firmware_module.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "presentation/parameter_set.h"
#include "sim/virtual_device.h"
#include "support/data_folder.h"
#include "support/intel_hex.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"
#include "support/tcp_link.h"

namespace soltara {
namespace {

using firmware::BootloaderDuViTcpStatuses;
using firmware::FirmwareUpdate;
using firmware::FirmwareUpdateState;

// Runs firmware updates from a hex file to a restarted device, against a simulated bootloader. A
// start from the window or from a remote command sets a run going; passes, or direct calls of
// BootloaderExec(), then take it through opening the file, activation, clearing, download and
// verification. The tests compare the requests in the device's log, the image it received and its
// boot count with the run's status, error text and progress. One group of fixtures uses the whole
// window, another adds a clock moved by hand, and the last drives the step machine without a
// window. The temporary folder below receives the configuration backups and lives as long as the
// test process.
const test::TemporaryDataFolder dataFolder;

using test::FirmwareImage;
using test::hexRecord;

// An image has two lines more than dataRecords, for the address record and the end record:
// makeImage(23) gives 25 lines. Progress values and request counts in the tests below follow from
// this total.
FirmwareImage makeImage(int dataRecords, int recordBytes = 16)
{
    return test::makeFirmwareImage(dataRecords, recordBytes);
}

/// The data of every download request the device received, in order.
std::vector<std::string> downloads(const sim::VirtualDevice& device)
{
    std::vector<std::string> data;
    for (const QString& line : device.requestLog()) {
        const qsizetype at = line.indexOf(QLatin1String("?BS"));
        // Lines without "?BS", such as answers and other requests, are skipped.
        if (at >= 0) {
            // "?BS", eight count digits, the data, then the frame's checksum and end.
            const QString payload = line.mid(at);
            // The count is what separates the data from the checksum behind it. Ten records of 43
            // characters, for example, are announced as 000001AE, which is 430, and mid(11, 430)
            // takes exactly those, 11 being the length of "?BS" plus the count.
            const int count = payload.mid(3, 8).toInt(nullptr, 16);
            data.push_back(payload.mid(11, count).toStdString());
        }
    }
    return data;
}

/// The first three payload characters of every request the device received, in order.
QStringList requestKinds(const sim::VirtualDevice& device)
{
    QStringList kinds;
    for (const QString& line : device.requestLog()) {
        const qsizetype start = line.indexOf(QLatin1String(" < "));
        if (start >= 0) {
            // Skips the three characters of " < ", then seven of the frame: its start character
            // and six digits of address and sequence number. What follows is the command, such as
            // "?BS".
            kinds << line.mid(start + 3 + 7, 3);
        }
    }
    return kinds;
}

/// Messages shown or waiting to be shown in boxes: nobody presses OK in these tests.
int boxesRaised(const MessagePolicy& messages)
{
    // Adds the open box, at most one, to those queued behind it, so a box that waits for its turn
    // counts too.
    return (messages.openBox() ? 1 : 0) + static_cast<int>(messages.queued().size());
}

// A way to connect and the firmware version the device starts with. The name becomes part of the
// test's name.
struct Connection
{
    const char* name;
    bool pty;
    int version;  ///< × 100; 150 is too old to serve but can be updated
};

// Holds one device and one program connected to it, over TCP or a pseudo-terminal. The device
// belongs to this class and the program to the base class, so at the end of a test the device is
// destroyed first.
class FirmwareE2e : public test::ProgramFixture, public ::testing::WithParamInterface<Connection>
{
protected:
    /// A device (TCP or pseudo-terminal) running `version`, and the program connected to it.
    void connect(bool pty, int version, const std::function<void(sim::DeviceOptions&)>& adjust = {},
                 QStringList arguments = {})
    {
        sim::DeviceOptions options;
        options.version = version;
        options.timeScale = 0.01;
        options.resetDropsTcp = true;
        // The version the device reports after its restart, shown by the window as "2.06". It
        // differs from the versions the tests start with, which makes the change visible.
        options.bootloader.bootVersion = 206;
        if (pty) {
            options.ptyLink = f.dir.filePath(QStringLiteral("devsim-tty"));
        } else {
            options.tcpPort = 0;
        }
        // Runs after the defaults and before the device starts, so a test can override any of
        // them.
        if (adjust) {
            adjust(options);
        }
        device = startDevice(options);
        arguments << (pty ? QStringList{QStringLiteral("/Port"), device->ptyPath()}
                          : QStringList{QStringLiteral("/IP"), test::hostOf(*device)});
        load(arguments);
        ASSERT_TRUE(f.passUntil([this] { return linked(); })) << "no connection";
    }

    // Either kind of communication counts as linked. A device with version 150 offers only the
    // bootloader's, so waiting for the full service would not end with it.
    bool linked() const
    {
        return f.form->deviceLink().gbServiceComOK() || f.form->deviceLink().gbBootloaderComOK();
    }

    firmware::FirmwareModule& module() { return f.form->deviceServices().module<firmware::FirmwareModule>(); }
    FirmwareUpdate& update() { return module().update(); }
    bool running() { return update().running(); }

    /// "Update" with `path` in the box, then passes until the run has ended.
    BootloaderDuViTcpStatuses runUpdate(const QString& path)
    {
        // Only for use while no run is active: the same button cancels a running update.
        f.get<QLineEdit>("textBox_BootloaderPath")->setText(path);
        auto* button = f.get<QPushButton>("button_UpdateDevice");
        // A click on a disabled button has no effect, so the button is enabled by hand in case the
        // window has not done it for this path.
        button->setEnabled(true);
        button->click();
        EXPECT_TRUE(f.passUntil([this] { return !running(); })) << "the run did not end";
        return update().BootloaderDuViTcpStatus;
    }

    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_P(FirmwareE2e, TransfersBootsAndReconnectsToTheNewFirmware)
{
    const Connection& connection = GetParam();
    connect(connection.pty, connection.version);
    // Taken before the update, because afterwards the device runs version 206 and has full service
    // in every case.
    const bool fullService = f.serviceRuns();
    EXPECT_EQ(fullService, connection.version >= 200);

    const FirmwareImage image = makeImage(60);
    ASSERT_EQ(runUpdate(f.writeFile("app.hex", image.text("\r\n"))), BootloaderDuViTcpStatuses::Successful)
        << update().BootloaderDuViTcpErrorText.toStdString();
    EXPECT_EQ(update().progressPercent(), 100);
    EXPECT_EQ(device->bootloaderImage(), image.bytes) << "every record arrived, checked, at its address";
    // Counts all lines of the file, so the address and end records must arrive as well as the
    // data.
    EXPECT_EQ(device->bootloaderRecordCount(), static_cast<int>(image.lines.size()));

    // Both conditions are needed. Service may still be running from before the restart, and the
    // boot count alone says nothing about the new connection.
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }))
        << "the program serves the restarted device";
    ASSERT_TRUE(f.passUntil([&] { return f.get<QLabel>("label_uc_Version")->text() == "2.06"; }))
        << f.get<QLabel>("label_uc_Version")->text().toStdString();

    const QString backup = update().lastBackupPath();
    // A backup needs the configuration read from the device. The version 150 device does not serve
    // that, so its update goes on without one and says so in the debug text.
    if (fullService) {
        EXPECT_TRUE(QFile::exists(backup)) << backup.toStdString();
        EXPECT_TRUE(f.debugText().contains(backup));
    } else {
        EXPECT_TRUE(backup.isEmpty());
        EXPECT_TRUE(f.debugText().contains("without a configuration backup"));
    }
}

// Both transports with a device that has full service and with one that can only be updated.
INSTANTIATE_TEST_SUITE_P(Connections, FirmwareE2e,
                         ::testing::Values(Connection{"Tcp", false, 205},
                                           Connection{"TcpUpdateOnly", false, 150},
                                           Connection{"Pty", true, 205},
                                           Connection{"PtyUpdateOnly", true, 150}),
                         [](const auto& param) { return std::string(param.param.name); });

// For single tests with one TCP device. The base class carries a parameter interface, but these
// tests run with TEST_F and have no parameter, so GetParam() must not be called in them.
class FirmwareRun : public FirmwareE2e
{
protected:
    void SetUp() override
    {
        FirmwareE2e::SetUp();
        // Active at once, so the first poll after the activation carries the active flag.
        connect(false, 205, [](sim::DeviceOptions& options) { options.bootloader.activateMs = 0; });
    }

    /// Steps the machine by hand until it leaves `step`, for at most 30 s of real time.
    void stepWhile(int step)
    {
        // Calls the step machine directly instead of through passes, which lets a test look at the
        // state between two calls. The deadline keeps a stuck step from blocking the whole test
        // run; the caller has to check where the machine stands afterwards.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (update().step() == step && running() && !deadline.hasExpired()) {
            update().BootloaderExec();
            QThread::msleep(1);
        }
    }
};

TEST_F(FirmwareRun, PacksTenLinesARequestAndCountsProgressByLine)
{
    const FirmwareImage image = makeImage(23);  // 25 lines with the address and end records
    ASSERT_EQ(image.lines.size(), 25u);
    std::vector<std::vector<std::string>> sent;
    for (const char* lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        device->clearRequestLog();
        f.get<QLineEdit>("textBox_BootloaderPath")->setText(f.writeFile("25.hex", image.text(lineEnd)));
        ASSERT_EQ(update().start(true), std::nullopt);
        // Counts through the steps by number, which relies on their values following one another
        // in the order of the run. A step that is already over costs nothing, as stepWhile() then
        // returns at once.
        for (int step = FirmwareUpdate::OpenFile; step < FirmwareUpdate::Download; ++step) {
            stepWhile(step);
        }
        ASSERT_EQ(update().step(), FirmwareUpdate::Download);
        auto* bar = f.get<QProgressBar>("progressBar_Bootloader");
        EXPECT_EQ(bar->maximum(), 25);
        std::vector<int> progress;
        while (update().step() == FirmwareUpdate::Download) {
            update().BootloaderExec();
            // The call that leaves the download step records nothing, so the list has one value
            // for each request sent.
            if (update().step() == FirmwareUpdate::Download) {
                progress.push_back(bar->value());
            }
        }
        // 25 lines go out as 10, 10 and 5. After the third request the bar shows 24 rather than
        // 25, and it reaches 25 only with the successful verification.
        EXPECT_EQ(progress, (std::vector<int>{10, 20, 24})) << "the last line does not count";
        stepWhile(FirmwareUpdate::Verify);
        EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Successful);
        EXPECT_EQ(bar->value(), 25);

        const auto data = downloads(*device);
        ASSERT_EQ(data.size(), 3u);
        std::string expected;
        for (std::size_t line = 0; line < 25; ++line) {
            expected += image.lines[line];
            if (line == 9 || line == 19 || line == 24) {
                EXPECT_EQ(data[line / 10], expected);
                expected.clear();
            }
        }
        sent.push_back(data);
        // Each round restarts the device, so the boot count must equal the rounds done. The next
        // round would otherwise start on a link that is about to drop.
        ASSERT_TRUE(f.passUntil(
            [&] { return device->bootCount() == static_cast<int>(sent.size()) && f.serviceRuns(); }));
    }
    EXPECT_EQ(sent[0], sent[1]) << "CR LF and LF files give identical requests";
}

TEST_F(FirmwareRun, NeverPutsMoreThanARequestHoldsAndRefusesOverlongLines)
{
    // Two limits apply to a request: ten lines and 576 characters. The first case meets the limit
    // on characters, the second the one on lines.
    const struct
    {
        const char* name;
        FirmwareImage image;
        QByteArray tail;
        std::size_t requests;
    } cases[] = {
        // 107-character records: five fill a request, the sixth would take it past 576 characters.
        {"wide lines", makeImage(12, 48), "", 3},
        // 30 lines fill three requests; the blank lines after them make a fourth that is not sent.
        {"blank lines at the end", makeImage(28), "\n\n\r\n\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearRequestLog();
        ASSERT_EQ(runUpdate(f.writeFile("app.hex", c.image.text("\n") + c.tail)),
                  BootloaderDuViTcpStatuses::Successful)
            << update().BootloaderDuViTcpErrorText.toStdString();
        const auto data = downloads(*device);
        std::string all;
        // Joined together, the requests must give the file's lines without their line ends. That
        // shows a split, lost or doubled line wherever it happens.
        for (const auto& request : data) {
            EXPECT_LE(request.size(), 576u);
            all += request;
        }
        std::string expected;
        for (const auto& line : c.image.lines) {
            expected += line;
        }
        EXPECT_EQ(all, expected) << "no line split or dropped";
        EXPECT_EQ(data.size(), c.requests);
        EXPECT_EQ(device->bootloaderImage(), c.image.bytes);
        // c refers into the array, so the pointer difference is the case's index: the first case
        // expects boot count 1, the second 2.
        ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == (&c - cases) + 1 && f.serviceRuns(); }));
    }

    const FirmwareImage image = makeImage(4);
    device->clearRequestLog();
    QByteArray overlong = image.text("\n");
    overlong.insert(overlong.indexOf('\n', overlong.indexOf('\n') + 1) + 1, QByteArray(577, 'A') + "\n");
    EXPECT_EQ(runUpdate(f.writeFile("overlong.hex", overlong)), BootloaderDuViTcpStatuses::Error);
    EXPECT_TRUE(update().BootloaderDuViTcpErrorText.startsWith("Firmware Update Error\n"));
    EXPECT_TRUE(update().BootloaderDuViTcpErrorText.contains("line 3"))
        << update().BootloaderDuViTcpErrorText.toStdString();
    EXPECT_EQ(test::countRequests(*device, "?B"), 0) << "refused before anything is sent";
}

TEST_F(FirmwareRun, ReportsTheFirstFlagErrorInTheDevicesOrder)
{
    // "forced" is put on top of the flags the device sets itself at that step. With 0x10 at the
    // activation the text shows 0x11, because the device adds 0x01; at the download 0x88 becomes
    // 0x8B, and at the verification 0x400 becomes 0x407.
    const struct
    {
        sim::BootloaderStep step;
        std::uint32_t forced;
        const char* message;
        const char* flags;
    } cases[] = {
        {sim::BootloaderStep::Activate, 0x10, "CRC error detected in the downloaded file.", "Flags: 0x11"},
        {sim::BootloaderStep::Download, 0x88, "The firmware is too old for this device.", "Flags: 0x8B"},
        {sim::BootloaderStep::Verify, 0x400, "Unencrypted firmware file detected.", "Flags: 0x407"},
    };
    const QString path = f.writeFile("app.hex", makeImage(4).text("\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        device->setBootloaderErrors(c.step, c.forced);
        EXPECT_EQ(runUpdate(path), BootloaderDuViTcpStatuses::Error);
        const QString text = update().BootloaderDuViTcpErrorText;
        // One message is shown even when several error bits are set, as with 0x88. The last line
        // still gives the complete flags.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Firmware Update Error:\n") + c.message))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n") + c.flags)) << text.toStdString();
        // A failed run leaves the bar and the step as they are before a start, so the next run can
        // begin.
        EXPECT_EQ(f.get<QProgressBar>("progressBar_Bootloader")->value(), 0);
        EXPECT_EQ(update().step(), FirmwareUpdate::OpenFile);
        // The forced errors stay until they are taken back, and would also end the next case's
        // run.
        device->setBootloaderErrors(c.step, 0);
        ASSERT_TRUE(f.passUntil([this] { return linked(); }));
    }
}

TEST_F(FirmwareRun, StartsAgainAfterALostLinkDuringTheDownload)
{
    // 202 lines make at least 21 requests, enough for the download to be still going when the link
    // is cut.
    const FirmwareImage image = makeImage(200);
    const QString path = f.writeFile("app.hex", image.text("\n"));
    f.get<QLineEdit>("textBox_BootloaderPath")->setText(path);
    ASSERT_EQ(update().start(true), std::nullopt);
    ASSERT_TRUE(f.passUntil([this] { return update().step() == FirmwareUpdate::Download; }));

    // Another task's query loses the link: the run waits at its step and goes on once it is back.
    f.form->deviceLink().CommError();
    EXPECT_TRUE(running());
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Successful);
    EXPECT_EQ(device->bootloaderImage(), image.bytes);
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }));

    // The run's own request goes unanswered: the run stops with its error ...
    ASSERT_EQ(update().start(true), std::nullopt);
    ASSERT_TRUE(f.passUntil([this] { return update().step() == FirmwareUpdate::Download; }));
    // Now each answer is lost. This differs from the case above, where the link was marked as
    // failed between two requests of the run: here one of its own requests times out, which ends
    // it.
    auto modes = device->failureModes();
    modes.dropRate = 1.0;
    device->setFailureModes(modes);
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Error);
    EXPECT_EQ(update().BootloaderDuViTcpErrorText,
              "Firmware Update Error\nCommunication Timeout during downloading the hex file.");

    // ... and the same file starts again from its beginning.
    modes.dropRate = 0;
    device->setFailureModes(modes);
    ASSERT_TRUE(f.passUntil([this] { return linked(); }));
    // Leaves only the new run in the log, so its first download request must begin with the file's
    // first line. A run that continued at the old position would begin with a later one.
    device->clearRequestLog();
    EXPECT_EQ(runUpdate(path), BootloaderDuViTcpStatuses::Successful)
        << update().BootloaderDuViTcpErrorText.toStdString();
    ASSERT_FALSE(downloads(*device).empty());
    EXPECT_EQ(downloads(*device).front().substr(0, image.lines[0].size()), image.lines[0]);
}

TEST_F(FirmwareRun, TheBackupImportsBackIntoTheWindow)
{
    ASSERT_EQ(runUpdate(f.writeFile("app.hex", makeImage(4).text("\n"))),
              BootloaderDuViTcpStatuses::Successful);
    const QString backup = update().lastBackupPath();
    ASSERT_TRUE(QFile::exists(backup)) << backup.toStdString();
    // 12345 is the serial number of the device, which makes up the first part of the backup's
    // name.
    EXPECT_TRUE(QFileInfo(backup).fileName().startsWith("backup-12345-"));
    EXPECT_TRUE(QFileInfo(backup).absolutePath().startsWith(dataFolder.path()));
    // The import waits until the restarted device is served again.
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }));
    EXPECT_TRUE(f.form->deviceServices().module<config::ConfigurationModule>().importConfigFrom(backup));
}

TEST_F(FirmwareRun, AnUnwritableBackupStopsTheRunBeforeTheDeviceIsTouched)
{
    // A plain file where the data folder should be: no folder can be created below it, so storing
    // the backup fails.
    const QString blocker = f.writeFile("not-a-folder", "x");
    // The variable points at the blocker only while the backup object is built, and goes back
    // right afterwards so that the rest of the program keeps its own folder.
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    firmware::ConfigurationBackup blocked(firmware::FirmwareModule::userDataFolder(),
                                          [](const QString&, QString*) { return true; });
    qputenv("XDG_DATA_HOME", dataFolder.path().toUtf8());
    SystemClock clock;
    firmware::FirmwareUpdateState state;
    // A second step machine with its own state on the window's link. The window's own update is
    // not involved and keeps its working backup.
    FirmwareUpdate run(state, f.form->deviceServices().parameterSet(), f.form->deviceLink(), *f.form, clock,
                       &blocked);
    const int interval = f.form->serviceCycle().passTimer().interval();
    state.path = f.writeFile("app.hex", makeImage(4).text("\n"));
    device->clearRequestLog();
    ASSERT_EQ(run.start(true), std::nullopt);
    // One step is enough: the backup is attempted before the first bootloader request, so the run
    // ends with the device untouched.
    run.BootloaderExec();
    EXPECT_EQ(run.BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Error);
    EXPECT_TRUE(run.BootloaderDuViTcpErrorText.contains(blocker))
        << run.BootloaderDuViTcpErrorText.toStdString();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(test::countRequests(*device, "?B"), 0);
    EXPECT_EQ(f.form->serviceCycle().passTimer().interval(), interval) << "nothing to reconnect for";
}

TEST_F(FirmwareRun, AFileThatIsNotWholeIntelHexNeverReachesTheDevice)
{
    const QByteArray good = makeImage(30).text("\r\n");
    QByteArray badChecksum = good;
    badChecksum[badChecksum.indexOf("\r\n", badChecksum.indexOf("\r\n") + 1) - 1] ^= 1;  // line 2
    const struct
    {
        const char* name;
        QByteArray content;
        const char* error;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"garbage",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         "line 1: the character 0x7F"},
        {"cut short", good.left(good.size() / 2), "the end-of-file record is missing"},
        {"bad checksum", badChecksum, "line 2: wrong checksum"},
        {"after the end", good + makeImage(1).text("\n"), "line 33: data after the end-of-file record"},
    };
    auto& timer = f.form->serviceCycle().passTimer();
    // A started update may change the pass timer's interval. A refused file must leave it as it
    // was, which is compared after each case.
    const int interval = timer.interval();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device->clearRequestLog();
        const QString path = f.writeFile(QStringLiteral("%1.hex").arg(c.name), c.content);
        EXPECT_EQ(runUpdate(path), BootloaderDuViTcpStatuses::Error);
        const QString text = update().BootloaderDuViTcpErrorText;
        EXPECT_TRUE(
            text.startsWith("Firmware Update Error\nThe chosen file is not a firmware file.\n" + path))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.error)) << text.toStdString();
        EXPECT_EQ(test::countRequests(*device, "?B"), 0) << "refused before anything is sent";
        EXPECT_EQ(timer.interval(), interval) << "the pass keeps its interval";
    }

    // Too large to be firmware: refused before it is read.
    const QString huge = f.writeFile("huge.hex", good);
    // One byte over the limit. The content still begins like a good file, so only the size can be
    // the reason for the refusal.
    QFile(huge).resize(fileLimit::kFirmware + 1);
    EXPECT_EQ(runUpdate(huge), BootloaderDuViTcpStatuses::Error);
    EXPECT_TRUE(update().BootloaderDuViTcpErrorText.contains("larger than"))
        << update().BootloaderDuViTcpErrorText.toStdString();
    EXPECT_EQ(runUpdate(f.dir.filePath("missing.hex")), BootloaderDuViTcpStatuses::Error);
    EXPECT_EQ(test::countRequests(*device, "?B"), 0);
    EXPECT_EQ(timer.interval(), interval);
}

TEST_F(FirmwareRun, TheUpdateButtonCancelsARunningUpdate)
{
    auto* button = f.get<QPushButton>("button_UpdateDevice");
    // 4002 lines at ten a request need about 400 requests, so the download cannot finish before
    // the second click.
    f.get<QLineEdit>("textBox_BootloaderPath")->setText(f.writeFile("app.hex", makeImage(4000).text("\n")));
    button->setEnabled(true);
    button->click();
    EXPECT_EQ(button->text(), "Cancel");
    EXPECT_TRUE(f.get<QLineEdit>("textBox_BootloaderPath")->isReadOnly())
        << "the file is fixed while it runs";
    EXPECT_FALSE(f.get<QPushButton>("button_LoadHex")->isEnabled());
    ASSERT_TRUE(f.passUntil([this] { return update().step() == FirmwareUpdate::Download; }));
    pass();  // some of the file is on its way

    // The same button now cancels, and the run is over when click() returns, without another pass.
    button->click();
    EXPECT_FALSE(running());
    EXPECT_EQ(button->text(), "Update");
    EXPECT_FALSE(f.get<QLineEdit>("textBox_BootloaderPath")->isReadOnly());
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Error);
    // The text depends on how far the run came. The download starts after the memory was cleared,
    // so the device has no complete application any more and the user is told that it waits for a
    // new update.
    EXPECT_EQ(update().BootloaderDuViTcpErrorText,
              "Firmware Update Error\nThe update was cancelled after the update memory was cleared.\n"
              "The device waits for a new update.");
    // Cleared after the cancel, so a download request found below would have been sent by a run
    // that is already over.
    device->clearRequestLog();
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?B"), 0) << "nothing more of the file went out";
    EXPECT_LT(device->bootloaderRecordCount(), 4000);
}

// Drives updates by the remote text protocol. The command server gets port 0, and the station
// connects to the port that it really listens on.
class FirmwareRemote : public FirmwareE2e
{
protected:
    void SetUp() override
    {
        FirmwareE2e::SetUp();
        // A slow activation keeps a run in "Running" over several requests.
        connect(false, 205,
                [this](sim::DeviceOptions& options) { options.bootloader.activateMs = activateMs; },
                {QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")});
        station = std::make_unique<test::RemoteStation>(
            f, f.form->deviceServices().commandServer().listeningPort());
    }

    QByteArray ask(const QByteArray& request) { return station->ask(request); }

    int activateMs = 20000;  ///< device time
    std::unique_ptr<test::RemoteStation> station;
};

/// A bootloader that never becomes active: a run waits in its activation for as long as a test needs.
class FirmwareRemoteHeld : public FirmwareRemote
{
protected:
    // Constructors run before SetUp(), so this value is in place when the device is created.
    FirmwareRemoteHeld() { activateMs = 1000000000; }
};

TEST_F(FirmwareRemote, StartsAndReportsWithoutMessageBoxes)
{
    // The reply has three fields divided by "|": the state, the progress in percent and the last
    // error's text, here empty.
    EXPECT_EQ(ask(">Bootloader|Get Status\r"), ">Idle|0|\r\n");
    EXPECT_EQ(ask(">Bootloader|Get Backup\r"), ">\r\n");
    EXPECT_EQ(ask(">Bootloader|Flash\r"), ">Unknown sub command: Flash\r\n");
    EXPECT_TRUE(ask(">Bootloader\r").startsWith(">DuVi Exception: "));
    EXPECT_TRUE(ask(">Bootloader|Start\r").startsWith(">DuVi Exception: "));

    auto& messages = f.form->messagePolicy();
    // Boxes are allowed from here on. Otherwise the missing boxes of the remote runs would prove
    // nothing.
    messages.setUnattended(false);
    // The start is accepted although the file is missing, because the file is opened by a later
    // pass. The caller learns of the failure from the status.
    EXPECT_EQ(ask(">Bootloader|Start|" + f.dir.filePath("missing.hex").toUtf8() + "\r"), ">OK\r\n");
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    EXPECT_EQ(ask(">Bootloader|Get Status\r"),
              ">Error|0|Firmware Update Error. Cannot open the chosen file.\r\n");

    // A file without a line feed: 0 % while it runs, 100 % once it succeeded.
    const QString path = f.writeFile("one-line.hex", QByteArray::fromStdString(hexRecord(1, 0, {})));
    EXPECT_EQ(ask(">Bootloader|Start|" + path.toUtf8() + "\r"), ">OK\r\n");
    ASSERT_TRUE(f.passUntil([this] { return update().step() != FirmwareUpdate::OpenFile; }));
    EXPECT_EQ(ask(">Bootloader|Get Status\r"), ">Running|0|\r\n")
        << "a new run starts without the last error";
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    // Compares the first 15 characters, state and percentage, and leaves the text behind them
    // open.
    EXPECT_EQ(ask(">Bootloader|Get Status\r").left(15), ">Successful|100");
    EXPECT_EQ(boxesRaised(messages), 0);

    // The remote start's silence ended with its run: the window's run shows its box.
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }));
    EXPECT_EQ(runUpdate(f.dir.filePath("missing.hex")), BootloaderDuViTcpStatuses::Error);
    EXPECT_EQ(boxesRaised(messages), 1);
    // The failed run in between did not replace the path, so the backup of the successful run is
    // still reported.
    const QByteArray backup = ask(">Bootloader|Get Backup\r");
    EXPECT_TRUE(backup.contains("backup-12345-")) << backup.toStdString();
}

TEST_F(FirmwareRemote, AStartIsRefusedWhileARunIsActiveAndReportsAFreshStatus)
{
    const FirmwareImage first = makeImage(3);
    const QString firstPath = f.writeFile("first.hex", first.text("\n"));
    EXPECT_EQ(ask(">Bootloader|Start|" + firstPath.toUtf8() + "\r"), ">OK\r\n");
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Successful);
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }));

    // The status turns "Running" with the start, not when the file has been opened.
    const FirmwareImage second = makeImage(5);
    const QString secondPath = f.writeFile("second.hex", second.text("\n"));
    // "<" joins two commands in one request. Both are answered together, so the status is the one
    // the start itself has set, before the run went on.
    EXPECT_EQ(ask(">Bootloader|Start|" + secondPath.toUtf8() + "<Bootloader|Get Status\r"),
              ">OK<Running|0|\r\n");
    const QString other = f.writeFile("other.hex", makeImage(9).text("\n"));
    EXPECT_EQ(ask(">Bootloader|Start|" + other.toUtf8() + "\r"), ">ERROR busy\r\n");
    // The refused start must not put its path into the window, where it would name a file that is
    // not being sent.
    EXPECT_EQ(f.get<QLineEdit>("textBox_BootloaderPath")->text(), secondPath);
    ASSERT_TRUE(f.passUntil([this] { return !running(); }));
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Successful);
    EXPECT_EQ(device->bootloaderImage(), second.bytes) << "the refused file was not flashed";
}

TEST_F(FirmwareRemote, AStartWithoutALinkIsRefusedAndNeverRunsLater)
{
    auto modes = device->failureModes();
    modes.dropRate = 1.0;
    device->setFailureModes(modes);
    // With every answer dropped, the program gives up the link by itself during its normal passes.
    ASSERT_TRUE(f.passUntil([this] { return !linked(); }));
    const QString path = f.writeFile("app.hex", makeImage(3).text("\n"));
    EXPECT_EQ(ask(">Bootloader|Start|" + path.toUtf8() + "\r"), ">ERROR COM\r\n");
    f.get<QLineEdit>("textBox_BootloaderPath")->setText(path);
    f.get<QPushButton>("button_UpdateDevice")->setEnabled(true);
    // The remote start gets an error reply; the window's start is refused with a line in the debug
    // text instead.
    f.get<QPushButton>("button_UpdateDevice")->click();
    EXPECT_FALSE(running()) << "the window's start is refused too";
    EXPECT_TRUE(f.debugText().contains("No device is connected.")) << f.debugText().toStdString();

    modes.dropRate = 0;
    device->setFailureModes(modes);
    ASSERT_TRUE(f.passUntil([this] { return f.serviceRuns(); }));
    device->clearRequestLog();
    // A start that had only been remembered would send its first bootloader request in one of
    // these passes.
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(test::countRequests(*device, "?B"), 0);
    EXPECT_EQ(ask(">Bootloader|Get Status\r"), ">Idle|0|\r\n");
}

TEST_F(FirmwareRemoteHeld, CancelEndsARunBeforeTheMemoryIsCleared)
{
    EXPECT_EQ(ask(">Bootloader|Cancel\r"), ">ERROR not running\r\n");
    const QString path = f.writeFile("app.hex", makeImage(3).text("\n"));
    EXPECT_EQ(ask(">Bootloader|Start|" + path.toUtf8() + "\r"), ">OK\r\n");
    // The bootloader does not become active, so the run stays at this step until it is cancelled.
    ASSERT_TRUE(f.passUntil([this] { return update().step() == FirmwareUpdate::AwaitActive; }));
    EXPECT_EQ(ask(">Bootloader|Cancel\r"), ">OK\r\n");
    EXPECT_EQ(ask(">Bootloader|Get Status\r"),
              ">Error|0|Firmware Update Error. The update was cancelled.\r\n");
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    // This is the request that starts the clearing. A cancel before it leaves the device's
    // application in place, which is why the error text says nothing about cleared memory here.
    EXPECT_EQ(test::countRequests(*device, "?BC00000002"), 0) << "the memory was never cleared";
}

TEST_F(FirmwareRemote, TextsFromOutsideCannotBreakTheReply)
{
    // A path chosen in the window with the protocol's separators comes back in the error text.
    ASSERT_TRUE(QDir().mkpath(f.dir.filePath("a|b<c")));
    EXPECT_EQ(runUpdate(f.writeFile("a|b<c/bad.hex", "garbage\n")), BootloaderDuViTcpStatuses::Error);
    const QByteArray status = ask(">Bootloader|Get Status\r");
    // Three fields have exactly two separators. Those in the path are replaced by blanks, so
    // "a|b<c" comes back as "a b c".
    EXPECT_EQ(status.count('|'), 2) << status.toStdString();
    EXPECT_TRUE(status.contains("a b c/bad.hex, line 1: not an Intel HEX record")) << status.toStdString();
}

TEST_F(FirmwareRun, WindowRunsShowTheirOutcomeInBoxesThatHoldNothingUp)
{
    auto& messages = f.form->messagePolicy();
    messages.setUnattended(false);
    EXPECT_EQ(runUpdate(f.dir.filePath("missing.hex")), BootloaderDuViTcpStatuses::Error);
    ASSERT_TRUE(f.passUntil([&] { return linked() && messages.openBox() != nullptr; }));
    EXPECT_TRUE(messages.openBox()->isVisible());
    EXPECT_EQ(messages.openBox()->text(), "Firmware Update Error\nCannot open the chosen file.");

    // Nobody presses OK: the next run and the reconnection to the restarted device go on meanwhile,
    // and the success waits behind the first box.
    EXPECT_EQ(runUpdate(f.writeFile("app.hex", makeImage(4).text("\n"))),
              BootloaderDuViTcpStatuses::Successful);
    ASSERT_TRUE(f.passUntil([&] { return device->bootCount() == 1 && f.serviceRuns(); }));
    // The box of the failed run is still open, so the success is queued. accept() closes the first
    // box and makes room for it.
    ASSERT_EQ(messages.queued().size(), 1u);

    messages.openBox()->accept();
    ASSERT_TRUE(f.passUntil([&] { return messages.openBox() != nullptr; }));
    const QString success = messages.openBox()->text();
    EXPECT_TRUE(success.startsWith("New firmware successfully downloaded and verified."));
    EXPECT_TRUE(success.contains(update().lastBackupPath())) << "the success says where the backup is";
    EXPECT_TRUE(success.contains("\"Import Config\""));
    EXPECT_TRUE(messages.queued().empty());
}

// The dialog is replaced by prepared answers, taken in order. The button is disabled beforehand,
// so that its being enabled can only come from the chosen file.
TEST_F(FirmwareRun, BrowseTakesTheChosenFile)
{
    const QString chosen = f.writeFile("chosen.hex", makeImage(1).text("\n"));
    auto* button = f.get<QPushButton>("button_UpdateDevice");
    button->setEnabled(false);
    f.files->answers << chosen;
    f.get<QPushButton>("button_LoadHex")->click();
    EXPECT_EQ(f.get<QLineEdit>("textBox_BootloaderPath")->text(), chosen);
    EXPECT_TRUE(button->isEnabled());
}

// "Browse" opens where the last firmware file was taken, whatever folder another dialog visited since.
TEST_F(FirmwareRun, BrowseOpensWhereTheLastFirmwareFileWasTaken)
{
    ASSERT_TRUE(QDir(f.dir.path()).mkpath("releases"));
    ASSERT_TRUE(QDir(f.dir.path()).mkpath("configs"));
    const QString releases = QDir(f.dir.path()).absoluteFilePath("releases");
    const QString chosen = f.writeFile("releases/app.hex", makeImage(1).text("\n"));
    // One answer for each dialog to come: the firmware file, the export's target in another
    // folder, and an empty name, which stands for a cancelled dialog.
    f.files->answers << chosen << QDir(f.dir.path()).absoluteFilePath("configs/device.ini") << QString();
    f.get<QPushButton>("button_LoadHex")->click();
    ASSERT_EQ(f.get<QLineEdit>("textBox_BootloaderPath")->text(), chosen);
    f.get<QPushButton>("button_ExportConfig")->click();
    f.get<QPushButton>("button_LoadHex")->click();
    ASSERT_EQ(f.files->asked.size(), 3u);
    EXPECT_EQ(f.files->asked[2].dialogName, "openFileDialog_hex");
    // The third dialog must open in "releases", although the export used "configs" just before.
    EXPECT_EQ(f.files->asked[2].startFolder, releases);
    EXPECT_EQ(f.get<QLineEdit>("textBox_BootloaderPath")->text(), chosen) << "cancelled: the file stays";
}

/// The program on a clock the test moves: the run's waits and the pass's once-a-second reads
/// without waiting for real time. The settings ask for an activation limit below the shortest
/// and a clear limit of 50 s; the verification keeps its default.
class FirmwareTimed : public ::testing::Test
{
protected:
    // The default locale belongs to the whole process, so TearDown() sets it back to C for the
    // tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void connect(int version, const std::function<void(sim::BootloaderOptions&)>& adjust)
    {
        sim::DeviceOptions options;
        options.version = version;
        options.timeScale = 0.01;
        options.resetDropsTcp = true;
        options.tcpPort = 0;
        options.bootloader.activateMs = 0;
        // After the defaults, so a case can replace the immediate activation by one that does not
        // end.
        adjust(options.bootloader);
        device = test::startTcpDevice(options);
        f.startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
        ASSERT_TRUE(f.passUntil([this] { return f.form->deviceLink().gbServiceComOK(); }));
    }

    FirmwareUpdate& update() { return f.form->deviceServices().module<firmware::FirmwareModule>().update(); }
    bool running() { return update().running(); }

    void clickUpdate(const QString& path)
    {
        f.get<QLineEdit>("textBox_BootloaderPath")->setText(path);
        auto* button = f.get<QPushButton>("button_UpdateDevice");
        button->setEnabled(true);
        button->click();
        // A failed ASSERT leaves only this helper, not the test that called it. The caller still
        // goes on to its own checks.
        ASSERT_TRUE(running());
    }

    // Declared before the program, whose settings take a share of it: members are initialised in
    // the order of their declaration.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    test::Program f{64, [this](Form1Settings& settings) {
                        settings.clock = clock;
                        QSettings file(settings.settingsFile, QSettings::IniFormat);
                        // One second is below the allowed minimum and is raised to 10 s, which the
                        // wait tests check.
                        file.setValue(firmware::FirmwareModule::kActivationTimeoutKey, 1);
                        file.setValue(firmware::FirmwareModule::kClearTimeoutKey, 50);
                    }};
    std::unique_ptr<sim::VirtualDevice> device;
};

// A step that waits for the device, with a device setting that makes the wait endless and the
// limit in seconds that must end it.
struct Wait
{
    const char* name;
    std::function<void(sim::BootloaderOptions&)> neverDone;
    int step;
    int limitSeconds;
    const char* error;
    const char* nextRequest;  ///< what the run would have sent once the wait was over
};

class FirmwareWait : public FirmwareTimed, public ::testing::WithParamInterface<Wait>
{
};

TEST_P(FirmwareWait, EndsTheRunPastItsLimit)
{
    const Wait& wait = GetParam();
    connect(205, wait.neverDone);
    EXPECT_EQ(update().waitLimits().activation, std::chrono::seconds(10)) << "raised to the shortest";
    clickUpdate(f.writeFile("app.hex", makeImage(4).text("\n")));
    // Stops at the step or at an early end of the run, so that a run that failed before shows its
    // error text in the next check instead of a timeout.
    ASSERT_TRUE(f.passUntil([&] { return update().step() == wait.step || !running(); }));
    ASSERT_EQ(update().step(), wait.step) << update().BootloaderDuViTcpErrorText.toStdString();

    // Tests both sides of the limit. For the activation the clock goes to 10 s, where the run must
    // still wait, and then to 11 s, where it must have ended.
    clock->advance(std::chrono::seconds(wait.limitSeconds));
    f.pass();
    EXPECT_TRUE(running()) << "the limit itself is still within";
    clock->advance(std::chrono::seconds(1));
    f.pass();
    EXPECT_FALSE(running());
    EXPECT_EQ(update().BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Error);
    EXPECT_EQ(update().BootloaderDuViTcpErrorText,
              QStringLiteral("Firmware Update Error\n%1 %2 s.\nPlease 'Reset'.")
                  .arg(wait.error)
                  .arg(wait.limitSeconds));
    // Running out of time must not be taken for success, so the request of the following step may
    // not appear in the log.
    EXPECT_EQ(test::countRequests(*device, wait.nextRequest), 0);
}

// The limits come from three sources: 10 s is the raised minimum, 50 s is the value from the
// settings file, and 120 s is the default, since no verification limit is set.
INSTANTIATE_TEST_SUITE_P(
    Steps, FirmwareWait,
    ::testing::Values(
        Wait{"Activation", [](sim::BootloaderOptions& o) { o.activateMs = 1000000000; },
             FirmwareUpdate::AwaitActive, 10, "The bootloader did not become active within", "?BC00000002"},
        Wait{"Clear",
             [](sim::BootloaderOptions& o) {
                 o.clearInBackground = true;
                 o.clearMs = 1000000000;
             },
             FirmwareUpdate::AwaitCleared, 50, "The update memory was not cleared within", "?BS"},
        Wait{"Verify", [](sim::BootloaderOptions& o) { o.verifyMs = 1000000000; }, FirmwareUpdate::Verify,
             120, "The device did not verify the downloaded application within", "?BC00000004"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FirmwareTimed, ADownloadPollsNothingElseButTheMonitoredValuesOnceASecond)
{
    connect(205, [](sim::BootloaderOptions&) {});
    // Long enough to outlast the passes below, also those the service timer adds between them.
    clickUpdate(f.writeFile("app.hex", makeImage(4000).text("\n")));
    ASSERT_TRUE(f.passUntil([this] { return update().step() == FirmwareUpdate::Download; }));

    // Leaves out the transfer's own requests and the device state query "?DS", which is allowed at
    // any time. What remains is what the rest of the program sent.
    const auto others = [this] {
        QStringList kinds = requestKinds(*device);
        kinds.removeIf([](const QString& kind) { return kind.startsWith("?B") || kind == "?DS"; });
        return kinds;
    };
    for (int second = 0; second < 2; ++second) {
        SCOPED_TRACE(second);
        device->clearRequestLog();
        // Only this call moves the program's time, so the reads once a second become due here and
        // not in the second pass of the round, however long that takes.
        clock->advance(std::chrono::seconds(1));
        f.pass();
        ASSERT_EQ(update().step(), FirmwareUpdate::Download);
        EXPECT_TRUE(others().contains("?PX")) << "a second on: the monitored values are read";
        EXPECT_FALSE(others().contains("?RS")) << "the recorder waits";

        device->clearRequestLog();
        f.pass();
        ASSERT_EQ(update().step(), FirmwareUpdate::Download);
        EXPECT_EQ(others(), QStringList()) << "within the second: the pass serves the transfer only";
        EXPECT_GT(test::countRequests(*device, "?BS"), 0);
    }

    // The counterpart to the checks above: the recorder's requests were held back by the run and
    // start again in the next pass after it.
    update().cancel();
    device->clearRequestLog();
    f.pass();
    EXPECT_TRUE(others().contains("?RS")) << "the recorder goes on once the run has ended";
}

TEST(FirmwareStartup, ProposesTheFirstHexFileOfTheDefaultFolder)
{
    test::Program program;
    const QString folder = program.dir.filePath(QStringLiteral("firmware"));
    QDir().mkpath(folder);
    // The later name is created first, so the proposal must follow the order of names, not of
    // creation. Both files stay empty, as proposing a file does not open it for checking.
    QFile(folder + "/b.hex").open(QIODevice::WriteOnly);
    QFile(folder + "/a.hex").open(QIODevice::WriteOnly);
    {
        // The block ends the life of the settings object, which writes the file at that point. The
        // program has to find it complete when it starts.
        QSettings settings(program.dir.filePath(QStringLiteral("soltara-service.conf")),
                           QSettings::IniFormat);
        settings.setValue(firmware::FirmwareModule::kDefaultFolderKey, folder);
    }
    program.startUnattended({});
    EXPECT_EQ(program.get<QLineEdit>("textBox_BootloaderPath")->text(), folder + "/a.hex");
    EXPECT_TRUE(program.get<QPushButton>("button_UpdateDevice")->isEnabled());
}

/// The step machine on a link to the virtual device over loopback TCP, without a window: all it
/// shows is in its state.
class FirmwareWithoutWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.timeScale = 0.01;
        options.bootloader.activateMs = 0;
        device = std::make_unique<sim::VirtualDevice>(options);
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(test::connectOverTcp(link, window, *device));
        // Connected before a test starts a run, so the first announcement of the start is recorded
        // too.
        QObject::connect(&state, &FirmwareUpdateState::changed, [this] { record(); });
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // The file is closed when this function returns, which also writes out what is still
        // buffered. Callers can open the path at once.
        return file.fileName();
    }

    /// Service passes of the update until its run has ended, for at most 30 s of real time.
    void runToEnd()
    {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (update.running() && !deadline.hasExpired()) {
            // Pending Qt events are delivered here between two passes, with a real-time deadline
            // around them against a run that hangs.
            QCoreApplication::processEvents();
            update.BootloaderRun();
        }
        ASSERT_FALSE(update.running()) << "the run did not end";
        update.BootloaderRun();  // the pass after the end
    }

    /// The progress as "value/maximum", with "moving" or "completed" when they hold.
    static QString progressText(const firmware::FirmwareProgress& progress)
    {
        return QStringLiteral("%1/%2%3%4")
            .arg(progress.value)
            .arg(progress.maximum)
            .arg(progress.moving ? " moving" : "")
            .arg(progress.completed ? " completed" : "");
    }

    /// Each announced status text and progress that differs from the one before.
    void record()
    {
        // The signal says only that something in the state changed. Without the comparison a
        // status text would be listed again for every change of the progress, and the other way
        // round.
        if (statusTexts.isEmpty() || statusTexts.last() != state.statusText) {
            statusTexts << state.statusText;
        }
        const QString progress = progressText(state.progress);
        if (progresses.isEmpty() || progresses.last() != progress) {
            progresses << progress;
        }
    }

    std::unique_ptr<sim::VirtualDevice> device;
    link::testing::FakeLinkWindow window;
    // The empty port list keeps serial ports of the test machine out of the search, so the TCP
    // connection is the only one.
    link::DeviceLink link{window, window, {}, std::make_unique<link::FixedPortList>(QStringList{})};
    params::LimitCache cache{window};
    presentation::ParameterSet configuration{cache};
    SystemClock clock;
    QTemporaryDir dir;
    firmware::ConfigurationBackup backup{
        dir.filePath(QStringLiteral("backups")), [](const QString& path, QString*) {
            // Stands for the export of the configuration. It reports success only when the file
            // could be opened and written, as the run goes by that result.
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("[SRV_PAR]\n") > 0;
        }};
    FirmwareUpdateState state;
    // Has to come after everything it is built from: it refers to the state, configuration, link,
    // window, clock and backup declared above, and is destroyed before them.
    FirmwareUpdate update{state, configuration, link, window, clock, &backup};
    QStringList statusTexts;
    QStringList progresses;
};

TEST_F(FirmwareWithoutWindow, ARunReportsItsStepsProgressAndButtonsInItsState)
{
    const auto serial = configuration.indexOf(QStringLiteral("labelM_PAR_VER_HW_SERNR"));
    ASSERT_TRUE(serial);
    // Nothing reads the configuration from the device here, so the serial number is put in by
    // hand. 4711 then has to appear in the backup's name.
    configuration.setShown(*serial, QStringLiteral("4711"), QStringLiteral("4711"));
    const FirmwareImage image = makeImage(23);  // 25 lines with the address and end records
    state.path = writeFile(QStringLiteral("app.hex"), image.text("\n"));

    ASSERT_EQ(update.start(true), std::nullopt);
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(state.updateEnabled) << "a running update can be cancelled";
    // The first pass opens and reads the file, after which the run no longer depends on the path
    // in the state.
    update.BootloaderRun();
    ASSERT_TRUE(state.running);
    ASSERT_NE(update.step(), FirmwareUpdate::OpenFile) << "the file is open";
    // The path is taken when the run opens the file: changing it afterwards changes nothing.
    state.path = writeFile(QStringLiteral("other.hex"), makeImage(5).text("\n"));
    runToEnd();

    EXPECT_EQ(update.BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Successful)
        << update.BootloaderDuViTcpErrorText.toStdString();
    EXPECT_EQ(device->bootloaderImage(), image.bytes);
    // The first entry is empty: the start announces a change before any step has set its text.
    EXPECT_EQ(statusTexts,
              (QStringList{"", "Activate bootloader...", "Clearing update memory...",
                           "Downloading hex file...", "Verify downloaded application...", "Idle"}));
    // "moving" holds while the run waits without lines to count, first before the download and
    // again during the verification. The maximum changes from 100 to the 25 lines once the file is
    // read, and the last line is counted only on success.
    EXPECT_EQ(progresses, (QStringList{"0/100", "0/25 moving", "0/25", "10/25", "20/25", "24/25",
                                       "24/25 moving", "25/25 completed"}));
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.updateEnabled);
    EXPECT_EQ(update.progressPercent(), 100);
    EXPECT_TRUE(QFileInfo(update.lastBackupPath()).fileName().startsWith("backup-4711-"))
        << "named after the serial number of the configuration: " << update.lastBackupPath().toStdString();
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].startsWith("Bootloader: New firmware successfully downloaded"));
}

TEST_F(FirmwareWithoutWindow, AFailedRunLeavesTheStateReadyForTheNext)
{
    // The expected progress tells how far each run came. The missing file leaves the initial
    // 0/100. The refused one has 4 data records and so 6 lines, sent in one request: 5/6 after the
    // download, then back to 0 with the maximum kept.
    const struct
    {
        const char* name;
        // A function, so that the forced error is set only when its case comes up and not while
        // the table is built.
        std::function<QString()> prepare;  ///< the path to send
        const char* error;
        QStringList progresses;
    } cases[] = {
        {"missing file",
         [this] { return dir.filePath(QStringLiteral("missing.hex")); },
         "Firmware Update Error\nCannot open the chosen file.",
         {"0/100"}},
        {"refused by the device",
         [this] {
             device->setBootloaderErrors(sim::BootloaderStep::Verify, 0x400);
             return writeFile(QStringLiteral("app.hex"), makeImage(4).text("\n"));
         },
         "Firmware Update Error:\nUnencrypted firmware file detected.",
         {"0/100", "0/6 moving", "0/6", "5/6", "5/6 moving", "0/6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.path = c.prepare();
        // Cleared before the start, so the announcements of the previous case do not count and
        // those of the start do.
        progresses.clear();
        statusTexts.clear();
        ASSERT_EQ(update.start(true), std::nullopt);
        runToEnd();
        EXPECT_EQ(update.BootloaderDuViTcpStatus, BootloaderDuViTcpStatuses::Error);
        EXPECT_TRUE(update.BootloaderDuViTcpErrorText.startsWith(c.error))
            << update.BootloaderDuViTcpErrorText.toStdString();
        EXPECT_EQ(progresses, c.progresses);
        ASSERT_FALSE(statusTexts.isEmpty());
        EXPECT_EQ(statusTexts.last(), "Idle");
        EXPECT_FALSE(state.running) << "\"Update\" and \"Browse\" are back";
        EXPECT_TRUE(state.updateEnabled);
        EXPECT_EQ(update.progressPercent(), 0);
        ASSERT_FALSE(window.messages.isEmpty());
        // The window gets the same text that is kept in the run, with a prefix. The last message
        // is compared because the list grows over both cases.
        EXPECT_EQ(window.messages.last(), "Bootloader Error: " + update.BootloaderDuViTcpErrorText);
    }
}

}  // namespace
}  // namespace soltara
