// The program stopped by SIGINT, SIGTERM and SIGHUP while it logs or downloads to the virtual device:
// it runs its real event loop (the service timer drives the passes) until the signal closes it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>

#include "app/device_services.h"
#include "app/shutdown_signals.h"
#include "firmware/firmware_module.h"
#include "link/frame_codec.h"
#include "lut/lookup_table_module.h"
#include "monitor/recorder_module.h"
#include "sim/device_parameters.h"
#include "sim/virtual_device.h"
#include "support/data_folder.h"
#include "support/intel_hex.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

const test::TemporaryDataFolder dataFolder;

constexpr int kDeviceType90Hz = 3857;

struct Case
{
    const char* name;
    int signalNumber;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

/// A lookup table of `waits` waits: many pages, so a download takes many passes.
QByteArray waitTable(int waits)
{
    QByteArray table = "Instruction;Field 1;Field 2\nTABLE_INFO;START;1\n";
    for (int i = 0; i < waits; ++i) {
        table += "WAIT;TIME;10\n";
    }
    return table + "TABLE_INFO;END;1\nEOF;;\n";
}

/// The frames the device received, in order.
QStringList requests(const sim::VirtualDevice& device)
{
    QStringList frames;
    for (const QString& line : device.requestLog()) {
        const qsizetype start = line.indexOf(QLatin1String(" < "));
        if (start >= 0) {
            frames << line.mid(start + 3);
        }
    }
    return frames;
}

/// How many file descriptors of this process are open on `path` (the virtual device holds one on
/// its pseudo-terminal itself).
int openCount(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        count += fd.symLinkTarget() == target;
    }
    return count;
}

class Shutdown : public test::ProgramFixture, public ::testing::WithParamInterface<Case>
{
protected:
    // A signal must also close a real file dialog that is open.
    Shutdown() : ProgramFixture(true) {}

    /// The device on the pseudo-terminal for logging (the serial port is released), on TCP for the
    /// downloads; the program with its remote interface on and a station connected to it.
    void connect(bool pty)
    {
        sim::DeviceOptions options;
        options.deviceType = kDeviceType90Hz;
        options.timeScale = 0.01;
        options.resetDropsTcp = true;
        options.bootloader.activateMs = 0;
        options.bootloader.bootVersion = 206;
        if (pty) {
            options.ptyLink = f.dir.filePath(QStringLiteral("devsim-tty"));
        } else {
            options.tcpPort = 0;
        }
        device = startDevice(options);
        load({pty ? QStringLiteral("/Port") : QStringLiteral("/IP"),
              pty ? device->ptyPath() : test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
        if (pty) {
            ptyHolders = openCount(device->ptySlavePath());
            ASSERT_GE(ptyHolders, 2) << "the device and the program";
        }

        remotePort = f.form->deviceServices().commandServer().listeningPort();
        ASSERT_NE(remotePort, 0);
        station.connectToHost(QStringLiteral("127.0.0.1"), remotePort);
        ASSERT_TRUE(station.waitForConnected(5000));
        ASSERT_TRUE(f.passUntil([this] {
            return f.form->deviceServices().commandServer().connectionDescriptor() >= 0;
        })) << "the station was not accepted";
    }

    /// Runs the program's event loop; once `underWay` holds, sends the signal to the process, as a
    /// terminal or the session would. Whether the loop ended by the window's close.
    bool runAndSignal(int signalNumber, const std::function<bool()>& underWay)
    {
        bool sent = false;
        bool watchdog = false;
        QElapsedTimer sinceSignal;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!sent && underWay()) {
                sent = true;
                sinceSignal.start();
                ::kill(::getpid(), signalNumber);
            }
        });
        poll.start();
        QTimer::singleShot(60000, [&] {
            watchdog = true;
            QCoreApplication::quit();
        });
        const int code = runUntilClosed(*f.form);
        if (sent) {
            // A figure for the reader, not a check: the loaded test machine sets no bound.
            std::printf("[ shutdown ] %s: closed %lld ms after the signal (target 1000 ms)\n",
                        ::strsignal(signalNumber), static_cast<long long>(sinceSignal.elapsed()));
        }
        EXPECT_TRUE(sent) << "the activity never got under way";
        EXPECT_FALSE(watchdog) << "the signal did not end the program";
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(f.form->isVisible());
        return sent && !watchdog;
    }

    /// What every shutdown leaves: the remote interface closed (its station sees the end and a new
    /// station is refused) and the device's connection released.
    void expectReleased(bool pty)
    {
        EXPECT_TRUE(station.state() == QAbstractSocket::UnconnectedState || station.waitForDisconnected(5000))
            << "the station's connection stayed open";
        QTcpSocket late;
        late.connectToHost(QStringLiteral("127.0.0.1"), remotePort);
        EXPECT_FALSE(late.waitForConnected(2000)) << "the remote port still takes connections";
        EXPECT_EQ(late.error(), QAbstractSocket::ConnectionRefusedError) << late.errorString().toStdString();

        if (pty) {
            EXPECT_EQ(openCount(device->ptySlavePath()), ptyHolders - 1) << "the serial port is still open";
        } else {
            const QDeadlineTimer deadline(5000);
            while (!device->requestLog().join('\n').contains("client disconnected") &&
                   !deadline.hasExpired()) {
                QThread::msleep(5);
            }
            EXPECT_TRUE(device->requestLog().join('\n').contains("client disconnected"))
                << "the device's connection stayed open";
        }
        for (const QString& line : device->requestLog()) {
            EXPECT_FALSE(line.contains("unfinished request") || line.contains("bad CRC"))
                << line.toStdString();
        }
    }

    /// The download's last request on the device: a whole frame whose checksum matches.
    void expectLastDownloadRequestWhole(const QString& payloadStart)
    {
        QString last;
        for (const QString& frame : requests(*device)) {
            if (frame.mid(7).startsWith(payloadStart)) {
                last = frame;
            }
        }
        ASSERT_GT(last.size(), 11) << "no download request";
        const std::string bytes = last.toStdString();
        const auto crc = static_cast<std::uint16_t>(last.right(4).toUInt(nullptr, 16));
        EXPECT_EQ(link::crc16(std::string_view(bytes).substr(0, bytes.size() - 4)), crc) << bytes;
    }

    /// A second run of the program against the same device.
    std::unique_ptr<test::Program> restart()
    {
        auto again = std::make_unique<test::Program>();
        again->startUnattended({QStringLiteral("/IP"), test::hostOf(*device)});
        return again;
    }

    std::unique_ptr<sim::VirtualDevice> device;
    QTcpSocket station;
    quint16 remotePort = 0;
    int ptyHolders = 0;
};

TEST_P(Shutdown, LoggingEndsWithEveryCountedRowAndThePortReleased)
{
    connect(true);
    ASSERT_TRUE(device->setParameterValue(sim::pid::kControlSpeed, 1, 1));  // "80Hz/90Hz"
    auto& log = f.form->deviceServices().module<monitor::RecorderModule>().realtimeLog();
    const QString path = f.dir.filePath("realtime.csv");
    ASSERT_TRUE(log.DSO_CsvStartLogging(path));
    auto* count = f.get<QLabel>("label_DSO_NrOfLogEntrys");

    ASSERT_TRUE(runAndSignal(GetParam().signalNumber, [&] { return count->text().toInt() >= 50; }));

    EXPECT_FALSE(log.isLogging());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith('\n')) << "a half line at the end";
    QList<QByteArray> lines = content.split('\n');
    lines.removeLast();
    ASSERT_GE(lines.size(), 2);
    const int rows = count->text().toInt();
    EXPECT_EQ(lines.size() - 1, rows) << "the header and every row counted";
    const auto fields = lines.at(1).count(';');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines.at(i).count(';'), fields) << i << ": " << lines.at(i).toStdString();
    }
    expectReleased(true);
}

TEST_P(Shutdown, ATableDownloadStopsBetweenPagesAndALaterRunDownloadsItAgain)
{
    connect(false);
    auto& module = f.form->deviceServices().module<lut::LookupTableModule>();
    const QString table = f.writeFile("long.csv", waitTable(2000));
    ASSERT_TRUE(module.loadFile(table).loaded());
    const int pages = static_cast<int>((module.table().LUT_NrOfRecords() + 31) / 32);
    f.get<QPushButton>("button_LUT_Download")->click();

    ASSERT_TRUE(
        runAndSignal(GetParam().signalNumber, [&] { return device->lookupTablePagesAccepted() >= 2; }));

    EXPECT_LT(device->lookupTablePagesAccepted(), pages) << "the download was not cut";
    expectLastDownloadRequestWhole(QStringLiteral("?LT1"));
    expectReleased(false);

    // The device holds an unfinished table that it never analysed; a new download starts over.
    auto again = restart();
    ASSERT_TRUE(again->passUntilConnected());
    auto& next = again->form->deviceServices().module<lut::LookupTableModule>();
    ASSERT_TRUE(next.loadFile(table).loaded());
    again->get<QPushButton>("button_LUT_Download")->click();
    auto* info = again->get<QLabel>("label_LUT_Download_Info");
    EXPECT_TRUE(again->passUntil([&] { return info->text() == "Download Successful"; }))
        << info->text().toStdString();
    EXPECT_EQ(device->lookupTablePagesAccepted(), pages);
}

TEST_P(Shutdown, AFirmwareUpdateStopsBetweenRequestsAndALaterRunUpdatesAgain)
{
    connect(false);
    const test::FirmwareImage image = test::makeFirmwareImage(3000);
    const QString path = f.writeFile("app.hex", image.text("\r\n"));
    f.get<QLineEdit>("textBox_BootloaderPath")->setText(path);
    auto* button = f.get<QPushButton>("button_UpdateDevice");
    button->setEnabled(true);
    button->click();

    ASSERT_TRUE(
        runAndSignal(GetParam().signalNumber, [&] { return device->bootloaderRecordCount() >= 100; }));

    EXPECT_LT(device->bootloaderRecordCount(), static_cast<int>(image.lines.size()))
        << "the update was not cut";
    EXPECT_EQ(device->bootCount(), 0);
    expectLastDownloadRequestWhole(QStringLiteral("?BS"));
    expectReleased(false);

    // The device waits in its bootloader; a new run updates it from the start.
    auto again = restart();
    ASSERT_TRUE(again->passUntil([&] { return again->form->deviceLink().gbBootloaderComOK(); }));
    again->get<QLineEdit>("textBox_BootloaderPath")->setText(path);
    auto* update = again->get<QPushButton>("button_UpdateDevice");
    update->setEnabled(true);
    update->click();
    auto& firmware = again->form->deviceServices().module<firmware::FirmwareModule>();
    ASSERT_TRUE(again->passUntil([&] { return !firmware.update().running(); }));
    EXPECT_EQ(firmware.update().BootloaderDuViTcpStatus, firmware::BootloaderDuViTcpStatuses::Successful)
        << firmware.update().BootloaderDuViTcpErrorText.toStdString();
    EXPECT_EQ(device->bootloaderImage(), image.bytes);
}

TEST_P(Shutdown, ASignalWhileAFileDialogIsOpenClosesItAndEndsTheProgram)
{
    connect(false);
    auto& log = f.form->deviceServices().module<monitor::RecorderModule>().realtimeLog();
    // The dialog runs its own loop inside the click; the poll below runs in it.
    QTimer::singleShot(0, [this] { f.get<QPushButton>("button_DSO_StartLogging")->click(); });

    ASSERT_TRUE(
        runAndSignal(GetParam().signalNumber, [] { return QApplication::activeModalWidget() != nullptr; }));

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(log.isLogging()) << "no log starts from a dialog the signal closed";
    expectReleased(false);
}

INSTANTIATE_TEST_SUITE_P(Signals, Shutdown,
                         ::testing::Values(Case{"Sigint", SIGINT}, Case{"Sigterm", SIGTERM},
                                           Case{"Sighup", SIGHUP}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace soltara
