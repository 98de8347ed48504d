// Link behaviour that needs no device: settings, routing without a link, time-out classes, texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTcpServer>

#include "fake_link_window.h"
#include "link/device_link.h"
#include "link/eth_link.h"
#include "link/firmware_version.h"
#include "link/usb_link.h"
#include "support/link_test_access.h"

using soltara::link::testing::LinkTestAccess;

using namespace soltara::link;
using soltara::link::testing::FakeLinkWindow;

namespace {

LinkOptions programOptions()
{
    // Only the last part of this path, soltara-service, appears in the argument texts expected
    // below; the directory is dropped.
    LinkOptions options;
    options.programFileName = QStringLiteral("/opt/soltara/bin/soltara-service");
    return options;
}

}  // namespace

TEST(SplitHostAndPort, Forms)
{
    struct Case
    {
        const char* text;
        const char* host;
        int port;  // -1: rejected
    };
    // Without a written port, 50000 applies. Several colons without brackets are read as one bare
    // IPv6 address, so fe80::1 keeps its last part; adding a port to such an address takes
    // brackets. An empty, zero, non-numeric or too large port rejects the whole text instead of
    // falling back to 50000, and so does a missing host or a broken bracket.
    const Case cases[] = {
        {"10.0.0.5", "10.0.0.5", 50000},
        {"10.0.0.5:50123", "10.0.0.5", 50123},
        {"device.local:1", "device.local", 1},
        {"fe80::1", "fe80::1", 50000},
        {"[fe80::1]:4000", "fe80::1", 4000},
        {"[::1]", "::1", 50000},
        {" host ", "host", 50000},
        {"", nullptr, -1},
        {"host:", nullptr, -1},
        {"host:0", nullptr, -1},
        {"host:70000", nullptr, -1},
        {"host:abc", nullptr, -1},
        {":5000", nullptr, -1},
        {"[::1]5000", nullptr, -1},
        {"[::1", nullptr, -1},
    };
    for (const auto& c : cases) {
        const auto result = splitHostAndPort(QString::fromLatin1(c.text));
        if (c.port < 0) {
            EXPECT_FALSE(result) << c.text;
        } else {
            // ASSERT leaves the test here on a rejected text, because the lines below dereference
            // the result.
            ASSERT_TRUE(result) << c.text;
            EXPECT_EQ(result->host, QLatin1String(c.host)) << c.text;
            EXPECT_EQ(result->port, c.port) << c.text;
        }
    }
}

TEST(FirmwareVersion, ClassesAndMessages)
{
    // Versions are given times 100, so 205 means V 2.05. The values sit on both sides of each
    // boundary: below 70 is too old, 70 to 199 allows only an update, 200 to 209 is supported, and
    // 210 is too new.
    EXPECT_EQ(classifyFirmware(200), FirmwareClass::Supported);
    EXPECT_EQ(classifyFirmware(209), FirmwareClass::Supported);
    EXPECT_EQ(classifyFirmware(199), FirmwareClass::UpdateOnly);
    EXPECT_EQ(classifyFirmware(70), FirmwareClass::UpdateOnly);
    EXPECT_EQ(classifyFirmware(69), FirmwareClass::TooOld);
    EXPECT_EQ(classifyFirmware(210), FirmwareClass::TooNew);

    // The version is written with a point whatever the user's regional settings.
    const QLocale previous;
    // German writes a decimal comma, so a conversion that followed the default locale would
    // produce "1,50" and fail the comparison.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(
        firmwareVersionMessage(150),
        "The Device Firmware V 1.50 is too old. Please update the Device Firmware by using this Software or "
        "use an older Service Software version!");
    EXPECT_EQ(firmwareVersionMessage(50),
              "The Device Firmware V 0.50 is too old. Please use an older Service Software version!");
    EXPECT_EQ(firmwareVersionMessage(210),
              "The Device Firmware V 2.10 is too new. Please use an newer Service Software version!");
    // A supported version has nothing to report, so the text is empty.
    EXPECT_TRUE(firmwareVersionMessage(205).isEmpty());
    // The default locale belongs to the whole process and would otherwise leak into later tests.
    // The checks above use EXPECT, which carries on after a failure, so this line is still
    // reached.
    QLocale::setDefault(previous);
}

TEST(ChangeServiceCommunication, AddressTextsAndArguments)
{
    struct Case
    {
        const char* addressText;
        const char* connection;
        const char* host;
        int address;
        const char* arguments;
    };
    // Addresses are limited to 0 to 255 (300 becomes 255, -4 becomes 0), and text that is no
    // number counts as 0. Address 0 leaves /DevAddr out of the arguments, and /IP appears only for
    // an Ethernet connection.
    const Case cases[] = {
        {"300", "USB", "", 255, "soltara-service /DevAddr 255"},
        {"-4", "USB", "", 0, "soltara-service"},
        {"", "USB", "", 0, "soltara-service"},
        {"abc", "USB", "", 0, "soltara-service"},
        {"3", "Ethernet", "10.0.0.5", 3, "soltara-service /IP 10.0.0.5 /DevAddr 3"},
        {"0", "Ethernet", "[::1]:5000", 0, "soltara-service /IP [::1]:5000"},
    };
    for (const auto& c : cases) {
        // A new window for each case, because titleChanges is expected to be exactly 1.
        FakeLinkWindow window;
        window.linkSettings.deviceAddress = QString::fromLatin1(c.addressText);
        window.linkSettings.connection = QString::fromLatin1(c.connection);
        window.linkSettings.ethernetHost = QString::fromLatin1(c.host);
        // The fake is passed twice, once as the window and once as the notifier. The empty port
        // list keeps the test independent of the machine's USB devices.
        DeviceLink link(window, window, programOptions(), std::make_unique<FixedPortList>(QStringList{}));
        // Puts the link into Service without a device, so that the flags checked below have to be
        // cleared by the call and are not merely unset from the start.
        LinkTestAccess::enterState(link, LinkState::Service);

        link.ChangeServiceCommunication();

        EXPECT_EQ(link.ServiceSWAddress(), c.address) << c.addressText;
        EXPECT_EQ(window.addressLabel, QString::number(c.address));
        EXPECT_EQ(window.applicationArguments, QLatin1String(c.arguments));
        EXPECT_EQ(link.ConETH(), window.linkSettings.connection == "Ethernet");
        EXPECT_EQ(window.connectionLabel, window.linkSettings.connection);
        EXPECT_EQ(window.hostLabel, window.linkSettings.ethernetHost);
        EXPECT_FALSE(link.FTDI_Connected() || link.gbServiceComOK() || link.gbBootloaderComOK() ||
                     link.gbWrongVersionConnected());
        EXPECT_EQ(window.indicator, Indicator::Red);
        EXPECT_EQ(window.timerInterval, 500);
        EXPECT_TRUE(window.timerEnabled);
        EXPECT_EQ(window.status, link.ConETH() ? "Connecting Ehernet: ..." : "Scanning USB: ...");
        EXPECT_EQ(window.titleChanges, 1);
    }
}

TEST(Routing, NoLinkSendsNothing)
{
    FakeLinkWindow window;
    DeviceLink link(window, window, programOptions(), std::make_unique<FixedPortList>(QStringList{}));
    const auto before = link.lastSequenceNumber();
    // The list is built before the loop starts, so all four queries have run by the time the first
    // result is checked.
    for (const auto& answer : {link.Service_Query("?IF"), link.Control_Query("?IF"), link.VEXA_Query("?VR"),
                               link.BL_Query("?BL")}) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.failure().kind, Failure::NoAnswer);
    }
    for (const auto& written :
         {link.Service_Set(1, "RS"), link.Control_Set(255, "RS"), link.VEXA_Set(1, "VS")}) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().kind, Failure::NoAnswer);
    }
    EXPECT_EQ(link.lastSequenceNumber(), before) << "no transaction started";
    EXPECT_TRUE(window.debug.isEmpty());
    EXPECT_EQ(window.graphicsResets, 0) << "no communication error without a link";
}

TEST(CommSetTimeout, EachClassTakesItsRowOfTheOptionsTable)
{
    struct Case
    {
        const char* table;
        LinkOptions options;
        WaitClass normal;
        WaitClass shortClass;
        WaitClass longClass;
    };
    // The six values all differ, so a mix-up shows at once: the tens digit stands for the class,
    // and the ones digit is 1 for USB and 2 for Ethernet.
    LinkOptions ownRows = programOptions();
    ownRows.waitClasses[STimeout::Normal] = {11, 12};
    ownRows.waitClasses[STimeout::Short] = {21, 22};
    ownRows.waitClasses[STimeout::Long] = {31, 32};
    const Case cases[] = {
        {"defaults", programOptions(), {300, 3000}, {100, 3000}, {10000, 32000}},
        {"own rows", ownRows, {11, 12}, {21, 22}, {31, 32}},
    };
    for (const auto& c : cases) {
        FakeLinkWindow window;
        DeviceLink link(window, window, c.options, std::make_unique<FixedPortList>(QStringList{}));
        // The loop sets each class in turn on the same link, so every call has to replace both
        // waits of the class before it.
        for (const auto& [timeoutClass, row] :
             {std::pair{STimeout::Long, c.longClass}, std::pair{STimeout::Short, c.shortClass},
              std::pair{STimeout::Normal, c.normal}}) {
            link.CommSetTimeout(timeoutClass);
            EXPECT_EQ(link.FTDI_QueryTimeout(), row.FTDI_QueryTimeout)
                << c.table << " class " << static_cast<int>(timeoutClass);
            EXPECT_EQ(link.ETH_QueryTimeout(), row.ETH_QueryTimeout)
                << c.table << " class " << static_cast<int>(timeoutClass);
        }
        EXPECT_TRUE(window.messages.isEmpty());

        // A value that names no class changes nothing and says so.
        link.CommSetTimeout(STimeout::Short);
        // 7 and -1 both lie outside the classes. Short was chosen just before, so its values are
        // the ones that must survive, and each bad call adds one message.
        link.CommSetTimeout(7);
        link.CommSetTimeout(-1);
        EXPECT_EQ(link.FTDI_QueryTimeout(), c.shortClass.FTDI_QueryTimeout) << c.table;
        EXPECT_EQ(link.ETH_QueryTimeout(), c.shortClass.ETH_QueryTimeout) << c.table;
        ASSERT_EQ(window.messages.size(), 2);
        EXPECT_EQ(window.messages.front(), "ZUR Azuridi Rovoridi: CommSetTimeout: unexpected case!");
    }
}

TEST(CommError, OnlyOncePerConnectionAndQuietDuringReset)
{
    FakeLinkWindow window;
    DeviceLink link(window, window, programOptions(), std::make_unique<FixedPortList>(QStringList{}));
    LinkTestAccess::enterState(link, LinkState::Service);
    link.CommError();
    // The first call has already taken the link down, so this one must add neither a graphics
    // reset nor a status text.
    link.CommError();
    EXPECT_EQ(window.graphicsResets, 1);
    EXPECT_EQ(window.statusHistory.count("Communication error with Device"), 1);
    EXPECT_EQ(window.timerInterval, 2000);
    EXPECT_FALSE(link.gbServiceComOK() || link.gbBootloaderComOK() || link.FTDI_Connected());

    window.statusHistory.clear();
    // The link has to be up again; on a lost connection CommError stays quiet anyway, and the
    // check below would prove nothing about the reset.
    LinkTestAccess::enterState(link, LinkState::Service);
    // With a reset pending, CommError still clears the connection flags but writes no status.
    link.markResetPending();
    link.CommError();
    EXPECT_FALSE(link.FTDI_Connected() || link.gbServiceComOK());
    EXPECT_TRUE(window.statusHistory.isEmpty()) << "a requested reset is not an error";
}

TEST(UsbLink, EmptyBridgeListAndBusyPorts)
{
    FakeLinkWindow window;
    // Neither path exists, so opening fails without any hardware. Both entries still count as
    // found ports, which the "1/2" and "2/2" texts rely on.
    DeviceLink link(window, window, programOptions(),
                    std::make_unique<FixedPortList>(QStringList{"/nonexistent/tty-a", "/nonexistent/tty-b"}));
    // Each pass makes one step of the search. Two ports that cannot be opened therefore take five
    // passes: scan, open, next, open, and one that finds none left.
    link.manageConnection();  // scan
    EXPECT_EQ(link.usb().stateConnection(), ConnectionStep::Open);
    link.manageConnection();  // open fails
    EXPECT_EQ(window.status, "Scanning USB: 1/2 Device not free");
    EXPECT_TRUE(window.debug.contains("Scanning USB: 1/2 Device not free"));
    link.manageConnection();  // next
    link.manageConnection();  // open fails
    EXPECT_EQ(window.status, "Scanning USB: 2/2 Device not free");
    link.manageConnection();  // none left
    EXPECT_EQ(window.status, "No compatible device free");
    EXPECT_EQ(window.timerInterval, 2000);
    // Back at Search, the following pass scans for ports again, now after the longer interval of
    // 2000.
    EXPECT_EQ(link.usb().stateConnection(), ConnectionStep::Search);

    FakeLinkWindow emptyWindow;
    DeviceLink empty(emptyWindow, emptyWindow, programOptions(),
                     std::make_unique<FixedPortList>(QStringList{}));
    // An empty list is settled in the scan pass itself and has its own text: here no port was
    // found, whereas above ports were found but none could be opened.
    empty.manageConnection();
    EXPECT_EQ(emptyWindow.status, "No compatible USB device connected");
    EXPECT_EQ(emptyWindow.indicator, Indicator::Red);
    EXPECT_EQ(emptyWindow.timerInterval, 2000);
}

TEST(EthLink, UnusableHostAndRefusedConnection)
{
    FakeLinkWindow window;
    window.linkSettings.connection = "Ethernet";
    window.linkSettings.ethernetHost = "host:notaport";
    DeviceLink link(window, window, programOptions(), std::make_unique<FixedPortList>(QStringList{}));
    link.ChangeServiceCommunication();
    // Repeated passes show that an unusable host keeps the link at Open with the error text, and
    // that no connection attempt begins.
    for (int pass = 0; pass < 3; ++pass) {
        link.manageConnection();
        EXPECT_EQ(window.status, "Device DataLink Error");
        EXPECT_EQ(link.eth().stateConnection(), ConnectionStep::Open);
    }

    // A port nobody listens on: the refused attempt is given up and started again.
    QTcpServer probe;
    // Without a given port, listen takes one that the system picks. Closing the server again
    // leaves a local port number where a connection is refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const auto closedPort = probe.serverPort();
    probe.close();
    window.linkSettings.ethernetHost = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    // Called again after the host changes, so the link starts over with the new address.
    link.ChangeServiceCommunication();
    link.manageConnection();
    // Opening is asynchronous: this pass only starts the attempt, and later passes look at the
    // outcome.
    EXPECT_EQ(link.eth().stateConnection(), ConnectionStep::WaitOpen);
    int passes = 0;
    while (link.eth().stateConnection() == ConnectionStep::WaitOpen && passes < 20) {
        // The refusal arrives through the event loop, so events must be processed between passes.
        // The limit of 20 passes keeps a link stuck in WaitOpen from looping forever, and the
        // EXPECT_LT below then fails.
        QCoreApplication::processEvents();
        link.manageConnection();
        ++passes;
    }
    EXPECT_LT(passes, 20);
    EXPECT_EQ(link.eth().stateConnection(), ConnectionStep::Open);
    EXPECT_FALSE(link.FTDI_Connected());
}
