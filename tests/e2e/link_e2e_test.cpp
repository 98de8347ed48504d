// The device link against the virtual device, over loopback TCP and over a pseudo-terminal.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>

#include "../link/fake_link_window.h"
#include "link/device_link.h"
#include "link/eth_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "sim/condition_wait.h"
#include "sim/virtual_device.h"
#include "support/link_test_access.h"

using soltara::link::testing::LinkTestAccess;

using namespace soltara;
using namespace soltara::link;
using soltara::link::testing::FakeLinkWindow;

namespace {

// Both ids appear in the raw requests below as eight hex digits followed by a two-digit instance:
// 0x01020047 with instance 1 gives the 0102004701 behind ?PR, and 0x00020013 gives the 0002001301
// behind PS.
constexpr std::uint32_t kObjectTemperature = 0x01020047;
constexpr std::uint32_t kTargetTemperature = 0x00020013;

// Returns null after a failed start and records the failure with its reason. ADD_FAILURE is used
// because the fatal ASSERT macros need a function that returns void, so callers check the pointer
// before they use it.
std::unique_ptr<sim::VirtualDevice> startDevice(sim::DeviceOptions options)
{
    auto device = std::make_unique<sim::VirtualDevice>(options);
    QString error;
    if (!device->start(&error)) {
        ADD_FAILURE() << "virtual device did not start: " << error.toStdString();
        return nullptr;
    }
    return device;
}

int countContaining(const QStringList& lines, const QString& text)
{
    int count = 0;
    for (const auto& line : lines) {
        count += line.contains(text);
    }
    return count;
}

/// One program side: the window stand-in and the link, driven pass by pass.
class Program
{
public:
    explicit Program(QStringList ports = {}, LinkOptions options = {})
    {
        options.DuViTCP_NoUSBDelay = true;
        options.programFileName = QStringLiteral("soltara-service");
        link = std::make_unique<DeviceLink>(window, window, options,
                                            std::make_unique<FixedPortList>(std::move(ports)));
    }

    void useEthernet(quint16 port)
    {
        // The settings are filled in before ChangeServiceCommunication, so that the link finds the
        // new values when it is told to change. The connection itself comes about in later passes.
        window.linkSettings.connection = QStringLiteral("Ethernet");
        window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(port);
        link->ChangeServiceCommunication();
    }

    void useUsb()
    {
        window.linkSettings.connection = QStringLiteral("USB");
        link->ChangeServiceCommunication();
    }

    /// Runs link passes (with the event loop between them) until `done` or the pass budget ends.
    /// `task` stands for the service tasks: it runs in every pass while the service link is up.
    bool passUntil(const std::function<bool()>& done, int passes = 60, const std::function<void()>& task = {})
    {
        // The condition is tested before a pass, so one that already holds costs no pass. A
        // condition that returns false every time gives a fixed number of passes: with a budget of
        // 3, exactly three run. The budget counts passes, not time.
        for (int i = 0; i < passes; ++i) {
            if (done()) {
                return true;
            }
            // Pending Qt events are delivered first, then the link takes its step. The task comes
            // last, so that it sees the link state of this same pass.
            QCoreApplication::processEvents();
            link->manageConnection();
            if (task && link->gbServiceComOK()) {
                task();
            }
        }
        return done();
    }

    // Returns true at once, without a pass, while the service link is still up. After a provoked
    // fault it proves a reconnect only if the link had gone down, which serviceStarts can confirm.
    bool connectService()
    {
        return passUntil([&] { return link->gbServiceComOK(); });
    }

    // Declared before the link and so destroyed after it: the link is built on this window and
    // must not outlive it.
    FakeLinkWindow window;
    std::unique_ptr<DeviceLink> link;
};

class PtyDevices : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so names may repeat between tests, but two
    // devices in one test need different ones.
    QString ptyPath(const QString& name) const { return dir.filePath(name); }

    sim::DeviceOptions ptyOptions(const QString& name) const
    {
        sim::DeviceOptions options;
        options.ptyLink = ptyPath(name);
        options.resetSilenceMs = 200;
        options.initMs = 0;
        return options;
    }

    QTemporaryDir dir;
};

}  // namespace

// Each row stands for one version class, with the version in hundredths: 150 is reported as V
// 1.50. Every round builds its own device and program, so counters such as serviceStarts begin at
// zero.
TEST(LinkOverEthernet, VersionClasses)
{
    struct Case
    {
        int version;
        Indicator indicator;
        bool service;
        bool bootloader;
        const char* status;
    };
    const Case cases[] = {
        {205, Indicator::Lime, true, true, "Connected"},
        {150, Indicator::Orange, false, true,
         "The Device Firmware V 1.50 is too old. Please update the Device Firmware by using this Software or "
         "use "
         "an older Service Software version!"},
        {50, Indicator::Black, false, false,
         "The Device Firmware V 0.50 is too old. Please use an older Service Software version!"},
        {210, Indicator::Black, false, false,
         "The Device Firmware V 2.10 is too new. Please use an newer Service Software version!"},
    };
    for (const auto& c : cases) {
        sim::DeviceOptions options;
        // Port 0 lets the operating system pick a free port, which is read back through tcpPort(),
        // so parallel runs do not collide.
        options.tcpPort = 0;
        options.version = c.version;
        auto device = startDevice(options);
        ASSERT_TRUE(device);
        Program program;
        program.useEthernet(device->tcpPort());
        program.passUntil([&] { return program.window.status == c.status; });
        EXPECT_EQ(program.window.status, c.status) << c.version;
        EXPECT_EQ(program.window.indicator, c.indicator) << c.version;
        EXPECT_EQ(program.link->gbServiceComOK(), c.service) << c.version;
        EXPECT_EQ(program.link->gbBootloaderComOK(), c.bootloader) << c.version;
        EXPECT_EQ(program.window.serviceStarts, c.service ? 1 : 0);
        EXPECT_TRUE(program.window.versionLabel.isEmpty())
            << "the Ethernet link leaves the labels to the table";

        if (c.indicator == Indicator::Black) {
            // The link stays open and asks again in every pass.
            const int asked = countContaining(device->requestLog(), "?VI");
            // Cleared so that one of the next two passes has to write the text again; otherwise
            // the old one would satisfy the comparison. The condition returns false, so both
            // passes run and add two ?VI lines.
            program.window.status.clear();
            program.passUntil([] { return false; }, 2);
            EXPECT_EQ(program.window.status, c.status);
            EXPECT_EQ(countContaining(device->requestLog(), "?VI"), asked + 2);
            EXPECT_TRUE(program.link->FTDI_Connected());
        }
    }
}

TEST(LinkOverEthernet, WrongIdentificationKeepsConnectionAndRepeats)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.identification = "OTHER DEVICE        ";
    auto device = startDevice(options);
    ASSERT_TRUE(device);
    Program program;
    program.useEthernet(device->tcpPort());
    const QString message = QStringLiteral(
        "The Firmware Identification String is not correct! OTHER DEVICE         | Expected: 6240-RGB SW G01 "
        "    ");
    ASSERT_TRUE(program.passUntil([&] { return program.window.status == message; }));
    program.passUntil([] { return false; }, 3);
    // The first wait stopped in the pass that showed the message, and three more passes followed:
    // 1 + 3 = 4. The history keeps repeats of an equal text.
    EXPECT_EQ(program.window.statusHistory.count(message), 4);
    EXPECT_EQ(program.window.indicator, Indicator::Black);
    EXPECT_EQ(program.link->eth().stateConnection(), ConnectionStep::Identify);
    EXPECT_TRUE(program.link->FTDI_Connected());
}

TEST(LinkOverEthernet, ErrorAnswerFailsWithoutRetryAndBroadcastWaits)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    auto device = startDevice(options);
    ASSERT_TRUE(device);
    Program program;
    program.useEthernet(device->tcpPort());
    ASSERT_TRUE(program.connectService());

    // The current modes are read, changed and written back, so the other settings survive. The
    // code 0x1A appears in decimal in the debug text, as 26.
    auto modes = device->failureModes();
    modes.errorForRequest = "?PR";
    modes.errorCode = 0x1A;
    device->setFailureModes(modes);
    device->clearRequestLog();
    EXPECT_FALSE(program.link->Service_Query("?PR0102004701"));
    EXPECT_TRUE(program.window.debug.contains("Error Code: 26"));
    EXPECT_EQ(countContaining(device->requestLog(), "?PR0102004701"), 1);
    EXPECT_TRUE(program.link->FTDI_Connected()) << "a refusal alone does not end the connection";

    // A broadcast set waits for an acknowledgement like any other, which never comes.
    device->setFailureModes({});
    // The whole time-out has to elapse here, so it is cut to 300 ms. The set text reads PS, id
    // 00020013, instance 01 and the float bits 42200000, which are 40.0.
    LinkTestAccess::setEthQueryTimeout(*program.link, 300);
    EXPECT_EQ(program.link->Service_Set(255, "PS000200130142200000").failure().kind, Failure::NoAnswer);
    EXPECT_FALSE(program.link->FTDI_Connected());
    EXPECT_EQ(program.window.statusHistory.count("Communication error with Device"), 1);
}

TEST(LinkOverEthernet, ALateFrameBeforeTheReplyIsSkipped)
{
    // Every answer comes in one write right behind the previous frame sent again.
    sim::DeviceOptions options;
    options.tcpPort = 0;
    // Set before the device starts, so connecting must already cope with the repeated frames.
    options.failures.repeatPreviousRate = 1;
    auto device = startDevice(options);
    ASSERT_TRUE(device);
    Program program;
    program.useEthernet(device->tcpPort());
    ASSERT_TRUE(program.connectService());
    EXPECT_EQ(program.window.serviceStarts, 1);

    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);
    // Three different values, so that a reading left over from an earlier round cannot pass for
    // the current one. The float travels as its raw 32 bits without arithmetic, so an exact
    // comparison is right.
    for (const float target : {21.5f, 22.5f, 23.5f}) {
        EXPECT_TRUE(commands.PAR_Set(kTargetTemperature, 1, std::bit_cast<std::int32_t>(target)).ok());
        const auto raw = commands.PAR_Get(kTargetTemperature, 1);
        ASSERT_TRUE(raw);
        EXPECT_EQ(std::bit_cast<float>(*raw), target);
    }
    // A refusal behind a late frame is still this request's refusal.
    auto modes = device->failureModes();
    // The error filter is added to the modes read back, so the repeat rate stays at 1 and a late
    // frame still precedes the refusal. An empty set of modes would lose that condition.
    modes.errorForRequest = "PS";
    device->setFailureModes(modes);
    EXPECT_EQ(program.link->Service_Set(0, "PS000200130142200000").failure().kind, Failure::Refused);

    EXPECT_GT(program.window.debug.count("Wrong Sequence Nr"), 3) << "the late frames came first";
    EXPECT_EQ(program.window.statusHistory.count("Communication error with Device"), 0);
    EXPECT_TRUE(program.link->gbServiceComOK());
    EXPECT_EQ(program.window.serviceStarts, 1);
}

TEST(LinkOverEthernet, RecoversAfterSilenceAndAfterClose)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    auto device = startDevice(options);
    ASSERT_TRUE(device);
    Program program;
    program.useEthernet(device->tcpPort());
    ASSERT_TRUE(program.connectService());

    // Silence: the query times out, the link reports once and reconnects when the device answers.
    auto modes = device->failureModes();
    // No request is answered any more. The first read below waits out the 300 ms and takes the
    // link down; the second fails on a link that is already down, and so adds neither a status
    // report nor a graphics reset.
    modes.dropRate = 1;
    device->setFailureModes(modes);
    LinkTestAccess::setEthQueryTimeout(*program.link, 300);
    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);
    EXPECT_FALSE(commands.PAR_Get(kObjectTemperature, 1).ok());
    EXPECT_FALSE(commands.PAR_Get(kObjectTemperature, 1).ok());
    EXPECT_EQ(program.window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_EQ(program.window.graphicsResets, 1);
    EXPECT_FALSE(program.link->gbServiceComOK());
    device->setFailureModes({});
    ASSERT_TRUE(program.connectService());
    EXPECT_EQ(program.window.serviceStarts, 2);

    // The device closes the connection: the next request fails at once and the link reconnects.
    modes = {};
    // One answer still gets through before the device closes the connection, so the first read
    // succeeds and the second fails. The modes were emptied first, because the drop rate from
    // above would have swallowed that answer.
    modes.closeAfter = 1;
    device->setFailureModes(modes);
    EXPECT_TRUE(commands.PAR_Get(kObjectTemperature, 1).ok());
    EXPECT_FALSE(commands.PAR_Get(kObjectTemperature, 1).ok());
    device->setFailureModes({});
    ASSERT_TRUE(program.connectService());
    EXPECT_EQ(program.window.serviceStarts, 3);
}

TEST(LinkOverEthernet, RequestedResetReconnectsQuietly)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.resetSilenceMs = 200;
    auto device = startDevice(options);
    ASSERT_TRUE(device);
    Program program;
    program.useEthernet(device->tcpPort());
    ASSERT_TRUE(program.connectService());

    // What the service cycle does for a pending reset.
    program.link->markResetPending();
    program.link->CommSetTimeout(STimeout::Short);
    LinkTestAccess::setEthQueryTimeout(*program.link, 300);
    // Sent after the link knows that a reset is pending, so the failures that follow are expected.
    // The result is dropped because the reconnect below decides the test.
    static_cast<void>(program.link->ResetTheDevice());
    program.window.statusHistory.clear();
    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);
    // Polls like the status panel; failures while the device restarts are expected.
    const auto monitor = [&] { static_cast<void>(commands.PAR_Get(kObjectTemperature, 1)); };
    // The second service start is the sign of a completed reconnect. Waiting for gbServiceComOK
    // could end at once, if the link has not yet noticed the restart. The larger budget leaves
    // room for the 200 ms of silence.
    ASSERT_TRUE(program.passUntil([&] { return program.window.serviceStarts == 2; }, 200, monitor));
    EXPECT_FALSE(program.window.statusHistory.contains("Communication error with Device"));
    EXPECT_FALSE(program.link->DuViTCP_ResetIsPending());
}

// Each row gives a version and the two configured speeds. A switch is expected when the speeds
// differ and the version is not too new: the second row has equal speeds, and version 210 stays at
// the initial one.
TEST_F(PtyDevices, VersionLabelsSpeedSwitchAndClasses)
{
    struct Case
    {
        int version;
        const char* low;
        const char* high;
        Indicator indicator;
        bool expectSpeedSwitch;
    };
    const Case cases[] = {
        {205, "57600", "1000000", Indicator::Lime, true},
        {205, "57600", "57600", Indicator::Lime, false},
        {150, "57600", "1000000", Indicator::Orange, true},
        {210, "57600", "1000000", Indicator::Black, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto options = ptyOptions(QStringLiteral("dev%1").arg(n++));
        options.version = c.version;
        options.build = 4021;
        auto device = startDevice(options);
        ASSERT_TRUE(device);
        Program program({device->ptyPath()});
        program.window.linkSettings.initialComSpeed = c.low;
        program.window.linkSettings.hiComSpeed = c.high;
        program.useUsb();
        program.passUntil([&] { return program.window.indicator == c.indicator; });
        EXPECT_EQ(program.window.indicator, c.indicator) << c.version;
        // The label follows the default locale: 205 / 100.0 with two decimals reads 2.05, or 2,05
        // where the decimal sign is a comma, so the expected text is built the same way.
        EXPECT_EQ(program.window.versionLabel, QLocale().toString(c.version / 100.0, 'f', 2));
        EXPECT_EQ(program.window.buildLabel, "4021");
        // 000F4240 is 1000000 in hex. The log shows whether the device was asked to switch, and
        // currentSpeed whether the link followed on its own side.
        EXPECT_EQ(countContaining(device->requestLog(), "CS000F4240") > 0, c.expectSpeedSwitch) << c.version;
        EXPECT_EQ(program.link->usb().currentSpeed(), c.expectSpeedSwitch ? 1000000u : 57600u);
        EXPECT_EQ(program.link->gbWrongVersionConnected(), c.version != 205);
        if (c.version == 150) {
            EXPECT_EQ(program.link->usb().stateConnection(), ConnectionStep::UpdateOnly);
            EXPECT_TRUE(program.link->gbBootloaderComOK());
            EXPECT_FALSE(program.link->gbServiceComOK());
        }
    }
}

TEST_F(PtyDevices, BusyFirstPortAndWrongIdentificationMoveOn)
{
    auto busyOptions = ptyOptions("busy");
    auto busy = startDevice(busyOptions);
    auto otherOptions = ptyOptions("other");
    otherOptions.identification = "SOMETHING ELSE      ";
    auto other = startDevice(otherOptions);
    auto good = startDevice(ptyOptions("good"));
    ASSERT_TRUE(busy && other && good);

    // QSerialPort opens a port exclusively, so while the holder has this one, the link cannot open
    // it and the scan has to go on.
    QSerialPort holder;
    holder.setPortName(busy->ptyPath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));

    Program program({busy->ptyPath(), other->ptyPath(), good->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());
    EXPECT_TRUE(program.window.debug.contains("Scanning USB: 1/3 Device not free"));
    EXPECT_TRUE(program.window.debug.contains(
        "Scanning USB: 2/3 Current Device SOMETHING ELSE         Expected: 6240-RGB SW G01     "));
    EXPECT_TRUE(program.window.debug.contains("Scanning USB: 3/3 Current Device 6240-RGB SW G01        OK"));
    EXPECT_EQ(program.link->usb().openPort(), good->ptyPath());
}

TEST_F(PtyDevices, TransactionsRetriesAndErrors)
{
    auto device = startDevice(ptyOptions("dev"));
    ASSERT_TRUE(device);
    Program program({device->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());

    // All three sends of one query carry the same sequence number.
    auto modes = device->failureModes();
    modes.dropRate = 1;
    device->setFailureModes(modes);
    device->clearRequestLog();
    LinkTestAccess::setFtdiQueryTimeout(*program.link, 20);
    EXPECT_FALSE(program.link->Service_Query("?PR0102004701"));
    QStringList requests;
    // The device may log the last dropped send after the query has given up on it.
    sim::testing::waitUntil([&] {
        // The lambda runs repeatedly, so the list starts empty each time; otherwise the same log
        // lines would be collected again. Text before the % is cut off, because what the log puts
        // ahead of the frame is not compared.
        requests.clear();
        for (const auto& line : device->requestLog()) {
            if (line.contains("?PR0102004701")) {
                requests << line.mid(line.indexOf('%'));
            }
        }
        return requests.size() >= 3;
    });
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[1], requests[2]);
    EXPECT_EQ(program.window.debug.count("Query Timeout!"), 3);
    EXPECT_FALSE(program.link->FTDI_Connected()) << "no answer ends the connection";

    // An acknowledgement with a wrong CRC echo is ignored until the time-out.
    device->setFailureModes({});
    ASSERT_TRUE(program.connectService());
    LinkTestAccess::setFtdiQueryTimeout(*program.link, 300);
    modes = {};
    modes.wrongAckCrcRate = 1;
    device->setFailureModes(modes);
    // An acknowledgement with a wrong echo counts as none, so the set is sent three times, logs
    // three CRC messages and ends as NoAnswer, not as Refused. The link is then brought up again
    // for the next part.
    EXPECT_EQ(program.link->Service_Set(0, "PS000200130142200000").failure().kind, Failure::NoAnswer);
    EXPECT_EQ(program.window.debug.count("Wrong CRC"), 3);
    device->setFailureModes({});
    ASSERT_TRUE(program.connectService());

    // "+1A": the query fails at once, without a retry.
    modes = {};
    modes.errorForRequest = "?PL";
    modes.errorCode = 0x1A;
    device->setFailureModes(modes);
    device->clearRequestLog();
    EXPECT_FALSE(program.link->Service_Query("?PL0102004701"));
    EXPECT_TRUE(program.window.debug.contains("Error Code: 26"));
    EXPECT_EQ(countContaining(device->requestLog(), "?PL0102004701"), 1);

    // A broadcast set never waits for an acknowledgement; 42.0 is a value the device did not have.
    device->setFailureModes({});
    // The wait below would succeed at once if the value were 42.0 already. The bits 42280000 are
    // 42.0, while the earlier set carried 42200000, which is 40.0. The value is polled because the
    // call returns without an answer.
    ASSERT_NE(device->parameterValue(kTargetTemperature, 1), 42.0);
    EXPECT_TRUE(program.link->Service_Set(255, "PS000200130142280000"));
    EXPECT_TRUE(
        sim::testing::waitUntil([&] { return device->parameterValue(kTargetTemperature, 1) == 42.0; }));
}

TEST_F(PtyDevices, ParameterCommandsReachTheDevice)
{
    auto device = startDevice(ptyOptions("dev"));
    ASSERT_TRUE(device);
    Program program({device->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());
    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);

    EXPECT_TRUE(commands.PAR_Set(kTargetTemperature, 1, std::bit_cast<std::int32_t>(31.25f)).ok());
    const auto raw = commands.PAR_Get(kTargetTemperature, 1);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::bit_cast<float>(*raw), 31.25f);

    commands.PAR_ReadLimitAndStore(kTargetTemperature, 1);
    EXPECT_TRUE(cache.PAR_LimitStoreGetLimit(kTargetTemperature, 1).isFloat());

    const auto status = commands.GetDeviceStatus();
    ASSERT_TRUE(status);
    EXPECT_GE(*status, 0);
    EXPECT_LE(*status, 5);
    const auto id = commands.readUniqueId();
    ASSERT_TRUE(id);
    // Six groups of four upper-case hex digits joined by five dashes, 29 characters in all, with
    // nothing before or after them.
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{4}-){5}[0-9A-F]{4}$").match(*id).hasMatch())
        << id->toStdString();
    EXPECT_TRUE(commands.readFlashStatus().ok());
}

TEST_F(PtyDevices, SwitchingToEthernetClosesTheUsbDeviceFirst)
{
    auto device = startDevice(ptyOptions("dev"));
    ASSERT_TRUE(device);
    Program program({device->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());
    ASSERT_TRUE(program.link->usb().isOpen());
    program.window.linkSettings.connection = QStringLiteral("Ethernet");
    program.window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:1");
    // No pass runs between this call and the checks, so the serial port must be closed inside the
    // call itself and not by a later step of the connection.
    program.link->ChangeServiceCommunication();
    EXPECT_FALSE(program.link->usb().isOpen()) << "closed before the first connect attempt";
    EXPECT_TRUE(program.link->ConETH());
    EXPECT_FALSE(program.link->FTDI_Connected());
}

TEST_F(PtyDevices, FindsTheDeviceAgainWhenALostLinkLeftItAtTheHighSpeed)
{
    // Found by the fault soak: answers lost after the speed switch end the link, but the device
    // keeps the high speed; identified at the initial speed only, it stayed away until unplugged.
    auto device = startDevice(ptyOptions("dev"));
    ASSERT_TRUE(device);
    Program program({device->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());
    ASSERT_EQ(device->lineSpeed(), 1000000u);
    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);

    auto modes = device->failureModes();
    modes.dropRate = 1;
    device->setFailureModes(modes);
    LinkTestAccess::setFtdiQueryTimeout(*program.link, 20);
    EXPECT_FALSE(commands.PAR_Get(kObjectTemperature, 1).ok());
    // A fatal check, because with the link still up connectService would return true at once and
    // the search for the device would not be exercised.
    ASSERT_FALSE(program.link->gbServiceComOK());
    device->setFailureModes({});

    ASSERT_TRUE(program.connectService());
    EXPECT_EQ(program.window.serviceStarts, 2);
    EXPECT_EQ(device->lineSpeed(), 1000000u);
    // filter() finds the text inside a longer entry, whereas count() compares whole entries. One
    // hit means that the device was found at the high speed once.
    EXPECT_EQ(program.window.debug.filter("The device answered at 1000000 baud").size(), 1);
    EXPECT_TRUE(commands.PAR_Get(kObjectTemperature, 1).ok());
}

TEST_F(PtyDevices, RecoversAfterHangUpAndAfterReset)
{
    auto device = startDevice(ptyOptions("dev"));
    ASSERT_TRUE(device);
    Program program({device->ptyPath()});
    program.useUsb();
    ASSERT_TRUE(program.connectService());
    params::LimitCache cache(program.window);
    params::ParameterCommands commands(*program.link, cache);

    // Unplugged: the next request fails at once and the link closes the port.
    device->unplug();
    EXPECT_FALSE(commands.PAR_Get(kObjectTemperature, 1).ok());
    EXPECT_EQ(program.window.status, "Communication error with Device");
    EXPECT_FALSE(program.link->usb().isOpen());
    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(program.connectService());
    EXPECT_EQ(program.window.serviceStarts, 2);

    // A requested reset keeps the port and reconnects without the error message.
    program.window.statusHistory.clear();
    program.link->markResetPending();
    program.link->CommSetTimeout(STimeout::Short);
    static_cast<void>(program.link->ResetTheDevice());
    // Polls like the status panel; failures while the device restarts are expected.
    const auto monitor = [&] { static_cast<void>(commands.PAR_Get(kObjectTemperature, 1)); };
    // Two starts came from the first connect and the replug, so the reset must bring the third.
    ASSERT_TRUE(program.passUntil([&] { return program.window.serviceStarts == 3; }, 200, monitor));
    EXPECT_FALSE(program.window.statusHistory.contains("Communication error with Device"));
    EXPECT_TRUE(program.link->usb().isOpen());
}
