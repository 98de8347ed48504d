// The remote command interface of the whole program, with a station connected over loopback TCP.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/device_services.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "feature/parameter_module.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"

namespace soltara {
namespace {

// Drives the program through its remote command interface and checks replies, form fields and what
// the simulated device received. start() loads the program, with or without a device, and
// connectStation() then opens the loopback connection that ask() uses. A request opens with ">",
// separates commands with "<" and fields with "|", and ends with a carriage return; the replies
// come back in the same order, joined by "<". Tests that need another startup order call load()
// and connectStation() themselves. Program, device and station share one fixture, so a test can
// compare a reply with the state on either side.
class RemoteStation : public test::ProgramFixture
{
protected:
    /// Starts the program with the remote interface on a free port, optionally with a device.
    void start(bool withDevice)
    {
        // Port 0 lets the system pick a free port, so the real number has to be read back from the
        // server before a station can connect.
        QStringList arguments{QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0")};
        if (withDevice) {
            device = test::startTcpDevice();
            arguments << QStringLiteral("/IP") << test::hostOf(*device);
        }
        load(arguments);
        if (withDevice) {
            ASSERT_TRUE(f.passUntilConnected());
        } else {
            // With no link to wait for, a fixed two passes stand in for passUntilConnected().
            pass();
            pass();
        }
        ASSERT_NE(server().listeningPort(), 0);
        connectStation();
    }

    void connectStation()
    {
        // Reads the port at the time of the call, so the server must already be listening. When a
        // station is replaced, the new one is constructed before the old one is released; a test
        // that needs the old one gone first must reset it itself.
        station = std::make_unique<test::RemoteStation>(f, server().listeningPort());
        pass();  // accepted
    }

    remote::CommandServer& server() { return f.form->deviceServices().commandServer(); }

    QByteArray ask(const QByteArray& request) { return station->ask(request); }

    // Stays null unless a test starts a device, so only tests that did may dereference it.
    // Declared before the station, it is destroyed after it.
    std::unique_ptr<sim::VirtualDevice> device;
    std::unique_ptr<test::RemoteStation> station;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(RemoteStation, AnswersAboutTheLinkWithoutADevice)
{
    start(false);
    EXPECT_EQ(ask(">Is Connected\r"), ">ERROR COM\r\n");
    // Text ahead of the ">" is dropped, and the trailing "<" opens a second, empty command, which
    // gets its own "Command not supported" part.
    EXPECT_EQ(ask("junk>>Reset<\r"), ">ERROR COM<Command not supported\r\n") << "no reset without a device";
    EXPECT_FALSE(f.form->pendingActions().gbButton_Reset);
    EXPECT_EQ(ask(">Read Config\r"), ">ERROR COM\r\n");
    EXPECT_TRUE(f.form->pendingActions().gbButton_ReadConfig_Clicked) << "kept until a link is up";
    // Here even the leading ">" is absent, so the reply is the bare line end.
    EXPECT_EQ(ask(">DSO|GET ALL DATA\r"), "\r\n") << "an empty recorder adds no reply part";
    EXPECT_EQ(ask(">Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature\r"), ">\r\n")
        << "a value never shown is empty";
}

TEST_F(RemoteStation, RunsTheConfigurationWorkflowAgainstTheDevice)
{
    start(true);
    EXPECT_EQ(ask(">Is Connected\r"), ">OK\r\n");
    EXPECT_EQ(ask(">IsFlashReady\r"), ">Yes\r\n");

    const QString exported = dir.filePath("station.ini");
    EXPECT_EQ(ask(">Export Config|" + exported.toUtf8() + "\r"), ">OK\r\n");
    EXPECT_TRUE(QFileInfo::exists(exported));
    EXPECT_EQ(ask(">Export Config|" + dir.filePath("no/such/folder/x.ini").toUtf8() + "\r"),
              ">ERROR Directory does not exist\r\n");
    EXPECT_EQ(ask(">Import Config|" + dir.filePath("missing.ini").toUtf8() + "\r"),
              ">ERROR file does not exist\r\n");

    // Import a changed file, then write it: the device takes the value.
    QFile file(exported);
    // The same QFile is opened twice, first to read and then to truncate and write, so it must be
    // closed in between.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    // Replaces the complete line, line end included. If the export did not hold exactly 25,
    // nothing would be replaced and the check for 33.5 in the field below would fail.
    content.replace("label_PAR_TEMP1_REGUL_NOM=25\n", "label_PAR_TEMP1_REGUL_NOM=33.5\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    EXPECT_EQ(ask(">Import Config|" + exported.toUtf8() + "\r"), ">OK\r\n");
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text(), "33.5");
    // Import only fills the form; this command sends the value on. "Is Connected" in the same
    // request shows that the link survived the write.
    EXPECT_EQ(ask(">Write Config<Is Connected\r"), ">OK<OK\r\n");
    EXPECT_EQ(device->parameterValue(0x00020013, 1), 33.5);

    EXPECT_EQ(ask(">Import Expert TMeas|Yes\r"), ">OK\r\n");
    EXPECT_FALSE(f.get<QCheckBox>("checkBox_ImportExpertSettings")->isChecked());
    // A field 1 that is present but wrong, even empty, gets a named error, while leaving out the
    // field altogether ends in the exception reply checked after the loop.
    for (const char* choice : {"|maybe", "|"}) {
        EXPECT_EQ(ask(">Import Expert TMeas" + QByteArray(choice) + "\r"),
                  ">Error Field 1 Parameter not supported\r\n")
            << choice;
    }
    EXPECT_TRUE(ask(">Import Expert TMeas\r").startsWith(">ERROR Exception: ")) << "no field 1 at all";
    EXPECT_FALSE(f.get<QCheckBox>("checkBox_ImportExpertSettings")->isChecked());

    // A reset: "Is Connected" says so until the link is back.
    EXPECT_EQ(ask(">Reset\r"), ">OK\r\n");
    EXPECT_EQ(ask(">Is Connected\r"), ">Reset is pending\r\n");
}

TEST_F(RemoteStation, EntersSettingsAndReadsShownValues)
{
    start(true);
    EXPECT_EQ(ask(">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|Static ON\r"), ">OK\r\n");
    EXPECT_EQ(f.get<QComboBox>("comboBox_PAR_TEC_EN1")->currentText(), "Static ON");
    // Choices are matched with their exact case, and a failed match leaves the earlier selection
    // in place.
    EXPECT_EQ(ask(">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|static on\r"),
              ">Error value not available\r\n");
    EXPECT_EQ(f.get<QComboBox>("comboBox_PAR_TEC_EN1")->currentText(), "Static ON");
    // An empty value is accepted and selects the first entry, index 0.
    EXPECT_EQ(ask(">Set Parameter|Operation.CH1 Output Stage Enable.Output Enable|\r"), ">OK\r\n");
    EXPECT_EQ(f.get<QComboBox>("comboBox_PAR_TEC_EN1")->currentIndex(), 0);

    // Beyond the limits: marked, kept, and written clamped.
    EXPECT_EQ(ask(">Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|1000\r"),
              ">Error value out of Range\r\n");
    auto* target = f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM");
    EXPECT_EQ(target->text(), "1000");
    EXPECT_EQ(target->palette().color(QPalette::Base), QColor(255, 192, 192));
    EXPECT_EQ(ask(">Write Config\r"), ">OK\r\n");
    // The cached limit holds the raw bits of a float, so it is bit-cast, not converted, before the
    // comparison. The device must hold this maximum although the field still shows 1000.
    const auto limits =
        f.form->deviceServices().module<feature::ParameterModule>().limitCache().PAR_LimitStoreGetLimit(
            0x00020013, 1);
    EXPECT_EQ(device->parameterValue(0x00020013, 1), std::bit_cast<float>(limits.max));

    // "$3E" is the escaped form of ">" (hex 3E), which would otherwise be read as the start of a
    // request. The field receives "1>2", which is no number and so is reported as out of range.
    EXPECT_EQ(ask(">Set Parameter|Operation.CH1 Output Stage.Set Current|1$3E2\r"),
              ">Error value out of Range\r\n");
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->text(), "1>2");
    EXPECT_EQ(ask(">Set Parameter|Operation.CH1 Output Stage.Set Current|\r"), ">OK\r\n");
    EXPECT_EQ(ask(">Set Parameter|No.Such.Path|1\r"), ">Error Parameter not supported\r\n");
    EXPECT_TRUE(ask(">Set Parameter|Expert.ADS Self Check.CH1 Settings.Set Trigger\r")
                    .startsWith(">ERROR Exception: "));
    // The value field must exist, as the refusal above shows, but an arbitrary text such as "x"
    // will do.
    EXPECT_EQ(ask(">Set Parameter|Expert.ADS Self Check.CH1 Settings.Set Trigger|x\r"), ">OK\r\n");

    const QByteArray uniqueId = ask(">Get Parameter|Monitor.UniqueId\r");
    // Six groups of four upper-case hex digits, 24 digits in all, joined by dashes.
    EXPECT_TRUE(QRegularExpression("^>([0-9A-F]{4}-){5}[0-9A-F]{4}\r\n$")
                    .match(QString::fromLatin1(uniqueId))
                    .hasMatch())
        << uniqueId.toStdString();
    EXPECT_EQ(ask(">Get Parameter|Monitor.Firmware and Hardware Versions.Firmware Version\r"), ">2.05\r\n");
    EXPECT_EQ(ask(">Get Parameter|Nothing\r"), ">Error Parameter not supported\r\n");

    // The device stores raw 32-bit words: -42 goes in as 4294967254 and must come back with its
    // sign.
    device->setVexaParameterRaw(1000, 1, static_cast<std::uint32_t>(-42));
    EXPECT_EQ(ask(">Read VexaComParameter|1000|1\r"), ">-42\r\n");
    // The word now holds the bits of 25.0f, and the reply uses exponent form with six decimals.
    device->setVexaParameterRaw(1001, 1, std::bit_cast<std::uint32_t>(25.0f));
    EXPECT_EQ(ask(">Read VexaComParameter|1001|1\r"), ">2.500000E+01\r\n");
    // Not numbers, or beyond the 16-bit id and 8-bit instance: refused, never cut to their low bits.
    device->clearRequestLog();
    // Cut to their low bits, 65536, 256 and 4294967296 would all become 0 and address a different
    // parameter. "1000" lacks the instance field.
    for (const char* fields : {"abc|1", "1000", "65536|1", "1000|256", "4294967296|1"}) {
        EXPECT_TRUE(
            ask(">Read VexaComParameter|" + QByteArray(fields) + "\r").startsWith(">ERROR Exception: "))
            << fields;
    }
    // The log was cleared before the loop, so an empty result proves that none of the refused
    // requests reached the device.
    EXPECT_EQ(device->requestLog().filter("?VM"), QStringList());
    ask(">Read VexaComParameter|65535|255\r");
    // 65535 is FFFF and 255 is FF, hence the six F digits after "?VM".
    EXPECT_EQ(device->requestLog().filter("?VMFFFFFF").size(), 1) << "the largest id and instance are asked";
}

TEST_F(RemoteStation, ReadVexaComParameterNamesRefusalsAndMalformedAnswers)
{
    start(true);
    // "01" alone is a type without its value, not the integer 0.
    auto modes = device->failureModes();
    // 03E8 is 1000 in hex, the id asked for below.
    modes.answerForRequest = "?VM03E8";
    modes.answerPayload = "01";
    device->setFailureModes(modes);
    EXPECT_EQ(ask(">Read VexaComParameter|1000|1\r"),
              ">ERROR Exception: malformed answer from the device\r\n");

    // An id the device does not know is refused for this request; the link stays.
    device->setFailureModes({});
    const QByteArray unknown = ask(">Read VexaComParameter|4321|1\r");
    EXPECT_TRUE(unknown.startsWith(">ERROR Exception: refused by the device (error code "))
        << unknown.toStdString();
    EXPECT_EQ(ask(">Is Connected\r"), ">OK\r\n");
    device->setVexaParameterRaw(1000, 1, static_cast<std::uint32_t>(-42));
    EXPECT_EQ(ask(">Read VexaComParameter|1000|1\r"), ">-42\r\n");
}

TEST_F(RemoteStation, AWriteTheDeviceRefusesIsAnsweredAsFailedAndTheLinkStays)
{
    start(true);
    auto modes = device->failureModes();
    modes.errorForRequest = "PS00020013";  // the target temperature
    modes.errorCode = 0x05;
    device->setFailureModes(modes);
    // Four commands in one request: the refused temperature fails the write as a whole, yet the
    // current of 1 is still written and the last command still runs.
    EXPECT_EQ(ask(">Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|20<"
                  "Set Parameter|Operation.CH1 Output Stage.Set Current|1<Write Config<Is Connected\r"),
              ">OK<OK<ERROR Exception: Write Configuration Error, the device refused "
              "label_PAR_TEMP1_REGUL_NOM: refused by the device (error code 5)<OK\r\n");
    EXPECT_NE(device->parameterValue(0x00020013, 1), 20.0);
    EXPECT_EQ(device->parameterValue(0x00020004, 1), 1.0) << "the value the device took is written";

    // A refused record mode; then both go through once the device takes them.
    modes.errorForRequest = "VSCC5501";
    device->setFailureModes(modes);
    EXPECT_EQ(ask(">DSO|SET RECORD MODE|1\r"), ">ERROR Exception: refused by the device (error code 5)\r\n");
    device->setFailureModes({});
    // No new "Set Parameter" is sent, so the 20 that arrives can only be the value left pending by
    // the failed write.
    EXPECT_EQ(ask(">DSO|SET RECORD MODE|1<Write Config\r"), ">OK<OK\r\n");
    EXPECT_EQ(device->vexaParameterRaw(0xCC55, 1), 1u);
    EXPECT_EQ(device->parameterValue(0x00020013, 1), 20.0) << "the refused value stayed pending";
}

TEST_F(RemoteStation, WriteWaitsForADeviceAndRelativePathsStartAtTheCurrentFolder)
{
    // The program looks for a device on a port where none listens yet.
    QTcpServer probe;
    // Listening briefly yields a port number that was free a moment ago; closing the probe leaves
    // it for the device to take later.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    load({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
          QStringLiteral("127.0.0.1:%1").arg(port)});
    pass();
    connectStation();

    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("36");
    EXPECT_EQ(ask(">Reset\r"), ">ERROR COM\r\n");
    // Unlike the reset above, a write without a link is remembered, although both get the same
    // reply.
    EXPECT_EQ(ask(">Write Config\r"), ">ERROR COM\r\n");
    EXPECT_TRUE(f.form->pendingActions().gbButton_WriteConfig_Clicked);

    sim::DeviceOptions options;
    options.tcpPort = port;
    device = test::startDevice(options);
    f.passUntil([&] { return device->parameterValue(0x00020013, 1) == 36.0; });
    EXPECT_EQ(device->parameterValue(0x00020013, 1), 36.0) << "written once the device answered";
    EXPECT_EQ(device->requestLog().filter(QRegularExpression("^RS")), QStringList())
        << "the reset refused without a device never reaches the next one";

    // A relative path is taken from the program's current folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(ask(">Export Config|relative.ini\r"), ">OK\r\n");
    EXPECT_EQ(ask(">Import Config|relative.ini\r"), ">OK\r\n");
    // The current folder belongs to the whole process, so it is restored for later tests. The
    // checks before it are EXPECTs, which do not leave the test, so a wrong reply cannot skip this
    // line.
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("relative.ini")));
}

TEST_F(RemoteStation, TargetsThatAreNoRegularFilesAreRefusedAndEveryReplyStaysOneLine)
{
    start(false);
    // A FIFO would block the whole program in open(); its name carries a line break as well.
    const QString fifo = dir.filePath("station\nfifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The name as replies show it: the line break becomes a space, because a raw one would split
    // the reply in two.
    const QString shown = dir.filePath("station fifo.ini");
    EXPECT_EQ(ask(">Export Config|" + fifo.toUtf8() + "\r"),
              ">ERROR Exception: Cannot read " + shown.toUtf8() + ": not a regular file\r\n");
    struct stat status
    {
    };
    // The path must still be a FIFO, which shows that the export did not replace it with a regular
    // file.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    EXPECT_EQ(
        ask(">Export Config|" + dir.filePath("folder.ini").toUtf8() + "\r"),
        ">ERROR Exception: Cannot read " + dir.filePath("folder.ini").toUtf8() + ": not a regular file\r\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());

    // A line feed does not end a request; it only becomes a space in the echoed text, and the
    // command after it is still answered.
    EXPECT_EQ(ask(">Bootloader|Sta\nrt<Is Connected\r"), ">Unknown sub command: Sta rt<ERROR COM\r\n");
    // The NUL is appended as a one-byte array because a string literal would be cut off at it.
    EXPECT_EQ(
        ask(QByteArray(">Export Config|") + dir.filePath("a").toUtf8() + QByteArray(1, '\0') + ".ini\r"),
        ">ERROR Exception: a field holds a NUL character\r\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a"))) << "nothing written under the name cut at the NUL";
}

TEST_F(RemoteStation, ABusyPortIsRetriedWhileTheCycleGoesOn)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost));
    const QString port = QString::number(occupant.serverPort());
    load({QStringLiteral("/DuViTCP_Interface"), port, QStringLiteral("/IP"), QStringLiteral("127.0.0.1:1")});
    pass();
    EXPECT_EQ(server().listeningPort(), 0);
    EXPECT_TRUE(
        f.get<QPlainTextEdit>("textBox_debug")->toPlainText().contains("cannot listen on 127.0.0.1:" + port));

    // Once the port is released, passes alone must bring the server up on it; no command or
    // restart is involved.
    occupant.close();
    f.passUntil([&] { return server().listeningPort() != 0; });
    EXPECT_EQ(QString::number(server().listeningPort()), port);
    connectStation();
    EXPECT_EQ(ask(">is connected\r"), ">Command not supported\r\n") << "names match exactly";
}

TEST_F(RemoteStation, RequestsSplitOverSegments)
{
    start(false);
    station->socket().write(">Is Con");
    station->socket().flush();
    // These passes let the program read the first half on its own, so it has to keep it until the
    // carriage return arrives.
    pass();
    pass();
    EXPECT_EQ(ask("nected\r"), ">ERROR COM\r\n");
}

TEST_F(RemoteStation, ServesTheNextStationAfterAPeerCloses)
{
    start(false);
    station->socket().write(">Is Conn");
    station->socket().flush();
    pass();
    station->socket().disconnectFromHost();
    // The old station is dropped and the program given two passes to notice before the next one
    // connects, with half a request left unfinished.
    station.reset();
    pass();
    pass();
    connectStation();
    EXPECT_EQ(ask(">Is Connected\r"), ">ERROR COM\r\n");
    EXPECT_TRUE(f.get<QPlainTextEdit>("textBox_debug")->toPlainText().contains("listening on 127.0.0.1:"));
}

TEST_F(RemoteStation, ProbesAnIdleStationSoThatADeadHostFreesTheInterface)
{
    start(false);
    // Socket options belong to one end of a connection, so they are read from the program's own
    // descriptor and not from the station's.
    const int socket = server().connectionDescriptor();
    ASSERT_GE(socket, 0);
    const struct
    {
        int level;
        int option;
        const char* name;
        int value;
    } options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE", 1},
        {IPPROTO_TCP, TCP_KEEPIDLE, "TCP_KEEPIDLE", 30},
        {IPPROTO_TCP, TCP_KEEPINTVL, "TCP_KEEPINTVL", 10},
        {IPPROTO_TCP, TCP_KEEPCNT, "TCP_KEEPCNT", 3},
        {IPPROTO_TCP, TCP_USER_TIMEOUT, "TCP_USER_TIMEOUT", 60000},  // also with replies unacknowledged
    };
    for (const auto& o : options) {
        int value = -1;
        socklen_t size = sizeof value;
        ASSERT_EQ(::getsockopt(socket, o.level, o.option, &value, &size), 0) << o.name;
        EXPECT_EQ(value, o.value) << o.name;
    }
}

TEST_F(RemoteStation, APeerThatHalfClosesAfterItsRequestStillGetsItsReply)
{
    start(false);
    station->socket().write(">Is Connected\r");
    ASSERT_TRUE(station->socket().flush());
    // The shutdown below acts on the descriptor directly, bypassing Qt's write buffer, so the
    // whole request must have left that buffer first.
    ASSERT_EQ(station->socket().bytesToWrite(), 0);
    // Closes only the sending direction; the station can still receive the reply.
    ASSERT_EQ(::shutdown(static_cast<int>(station->socket().socketDescriptor()), SHUT_WR), 0);
    EXPECT_EQ(station->readUntilClosed(), ">ERROR COM\r\n") << "closed once the reply is out";
    // The next station connects only after the server has reached this state, with up to 20
    // seconds allowed for it.
    ASSERT_TRUE(f.passUntil([&] { return server().state() == 1; }, std::chrono::seconds(20)));
    connectStation();
    EXPECT_EQ(ask(">Is Connected\r"), ">ERROR COM\r\n") << "the next station is served";
}

}  // namespace soltara
