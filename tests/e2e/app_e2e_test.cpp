// The whole program against the virtual device: command line, service passes, window controls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/access_levels.h"
#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "sim/virtual_device.h"
#include "support/label_fit.h"
#include "support/program_fixture.h"

namespace soltara {
namespace {

class ProgramAgainstDevice : public test::ProgramFixture
{
protected:
    /// Runs service passes until `done`; every status text shown after a pass is kept.
    bool passUntil(const std::function<bool()>& done, int passes = 100)
    {
        for (int i = 0; i < passes && !done(); ++i) {
            pass();
            statuses << text("label_status");
        }
        return done();
    }

    /// The same for as long as the device may take, e.g. to restart: passes refused at once are quick.
    bool passUntilWithin(const std::function<bool()>& done, std::chrono::milliseconds patience)
    {
        const QDeadlineTimer deadline(patience);
        while (!done() && !deadline.hasExpired()) {
            pass();
            statuses << text("label_status");
        }
        return done();
    }

    /// A device on a pseudo-terminal and the program started on it with /Port.
    std::unique_ptr<sim::VirtualDevice> startOverPseudoTerminal()
    {
        sim::DeviceOptions options;
        options.ptyLink = ptyFolder.filePath(QStringLiteral("devsim-tty"));
        auto device = startDevice(options);
        load({QStringLiteral("/Port"), device->ptyPath()});
        return device;
    }

    QString text(const char* name) const
    {
        auto* widget = f.form->controls().find(QLatin1String(name));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            return label->text();
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget)) {
            return box->text();
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            return edit->toPlainText();
        }
        return {};
    }

    QColor indicator() const { return f.get<QFrame>("panel_connect")->palette().color(QPalette::Window); }
    QStringList statuses;
    QTemporaryDir ptyFolder;
};

const QColor kLime(0, 255, 0);

}  // namespace

TEST_F(ProgramAgainstDevice, ConnectsOverEthernetAndFillsTheWindow)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.timeScale = 0.2;  // a shorter restart
    options.resetDropsTcp = true;
    auto device = startDevice(options);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(device->tcpPort());
    load({QStringLiteral("/IP"), host, QStringLiteral("/DevAddr"), QStringLiteral("1")});
    EXPECT_EQ(text("textBox_ApplicationArguments"), "soltara-service /IP " + host + " /DevAddr 1");

    ASSERT_TRUE(passUntil([&] { return serviceRuns() && text("label_DriverStatus") == "Ready"; }));
    EXPECT_EQ(indicator(), kLime);
    EXPECT_EQ(text("label_status"), "Connected");
    EXPECT_EQ(text("label_uc_Version"), "2.05");
    EXPECT_EQ(text("labelM_PAR_VER_HW_SERNR"), "12345");
    EXPECT_TRUE(
        QRegularExpression("^([0-9A-F]{4}-){5}[0-9A-F]{4}$").match(text("label_UniqueId")).hasMatch());
    EXPECT_NE(text("label_PAR_TEMP1_REGUL_NOM"), "?");
    EXPECT_NE(text("label_TempMeasCh1_ISource"), "ERROR!") << "the variant list names the device's item";
    EXPECT_TRUE(f.get<QPushButton>("button_ExportConfig")->isEnabled());
    EXPECT_TRUE(f.get<QPushButton>("button_ReadConfig")->isEnabled());
    EXPECT_TRUE(f.get<QPushButton>("button_Reset")->isEnabled());
    // The main page's strip: the object temperature with its unit, the laser off on grey.
    EXPECT_EQ(text("label_Bar_ObjectTemp1"), text("label_PAR_OBJ1_TEMPERATURE") + " °C");
    EXPECT_EQ(text("label_PAR_LDD_EN_STATUS_2"), "Off");
    EXPECT_EQ(f.get<QLabel>("label_PAR_LDD_EN_STATUS_2")->palette().color(QPalette::Window),
              QColor(128, 128, 128));

    // "Write Config": a typed target temperature reaches the device in the next pass.
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("42.5");
    f.get<QPushButton>("button_WriteConfig")->click();
    passUntil([] { return false; }, 1);
    EXPECT_EQ(device->parameterValue(0x00020013, 1), 42.5);
    EXPECT_EQ(text("label_PAR_TEMP1_REGUL_NOM"), "42.5");

    // "Reset": the device restarts and the program reconnects without reporting an error. The button
    // is off while the device saves the written value to its flash.
    ASSERT_TRUE(passUntil([&] { return f.get<QPushButton>("button_Reset")->isEnabled(); }, 300));
    statuses.clear();
    device->clearRequestLog();
    f.get<QPushButton>("button_Reset")->click();
    ASSERT_TRUE(passUntil([&] { return !serviceRuns(); }, 300)) << "the restart drops the link";
    EXPECT_EQ(test::countRequests(*device, "RS"), 1);
    ASSERT_TRUE(passUntilWithin([&] { return serviceRuns() && text("label_status") == "Connected"; },
                                std::chrono::seconds(20)));
    EXPECT_FALSE(statuses.contains("Communication error with Device"));
    EXPECT_FALSE(f.form->deviceLink().DuViTCP_ResetIsPending());
}

TEST_F(ProgramAgainstDevice, RefusalsChoicesAndTheSelfCheckTrigger)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    auto device = startDevice(options);
    load({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(device->tcpPort())});
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));

    // Two clicks on "Start (1)" before the next pass send the trigger once.
    device->clearRequestLog();
    f.get<QPushButton>("button_PAR_ADS_SELFT_TRIGGER1")->click();
    f.get<QPushButton>("button_PAR_ADS_SELFT_TRIGGER1")->click();
    passUntil([] { return false; }, 2);
    EXPECT_EQ(device->requestLog().filter("VS17A30100000001").size(), 1);

    // A device value without an item of the drop-down shows "ERROR!".
    device->setParameterRaw(0x00020021, 1, 7);
    f.get<QPushButton>("button_ReadConfig")->click();
    passUntil([] { return false; }, 1);
    EXPECT_EQ(text("label_PAR_MODELIZATION_MODE1"), "ERROR!");
    device->setParameterRaw(0x00020021, 1, 1);
    f.get<QPushButton>("button_ReadConfig")->click();
    passUntil([] { return false; }, 1);
    EXPECT_EQ(text("label_PAR_MODELIZATION_MODE1"), "Peltier, Heat Only - Cool Only");

    // The device refuses the writes: the message says so, the values stay pending, the link stays.
    auto modes = device->failureModes();
    modes.errorForRequest = "PS";
    device->setFailureModes(modes);
    f.get<QLineEdit>("textBox_PAR_TEC1_Set_I")->setText("1");
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("30");
    f.get<QPushButton>("button_WriteConfig")->click();
    passUntil([] { return false; }, 1);
    EXPECT_TRUE(text("textBox_debug").contains("Write Configuration Error"));
    EXPECT_EQ(text("textBox_PAR_TEMP1_REGUL_NOM"), "30");
    EXPECT_TRUE(serviceRuns());

    // The next connection reads the limits and the configuration again.
    modes = {};
    modes.closeAfter = 1;
    device->setFailureModes(modes);
    ASSERT_TRUE(passUntil([&] { return !serviceRuns(); }));
    device->setFailureModes({});
    device->clearRequestLog();
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    EXPECT_EQ(device->requestLog().filter("?PL").size(), 149);
    EXPECT_GE(device->requestLog().filter("?PX").size(), 4);
}

TEST_F(ProgramAgainstDevice, OldFirmwareAllowsOnlyTheUpdate)
{
    sim::DeviceOptions options;
    options.tcpPort = 0;
    options.version = 150;
    auto device = startDevice(options);
    load({QStringLiteral("/IP"), QStringLiteral("127.0.0.1:%1").arg(device->tcpPort())});
    ASSERT_TRUE(passUntil([&] { return f.form->deviceLink().gbBootloaderComOK(); }));
    passUntil([] { return false; }, 2);
    EXPECT_EQ(indicator(), QColor(255, 165, 0));
    EXPECT_FALSE(f.get<QPushButton>("button_ReadConfig")->isEnabled());
    EXPECT_FALSE(serviceRuns());
}

TEST_F(ProgramAgainstDevice, ConnectsOverTheNamedSerialPort)
{
    auto device = startOverPseudoTerminal();
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    EXPECT_EQ(indicator(), kLime);
    EXPECT_EQ(text("label_uc_BuildNumber"), "4021");
    EXPECT_EQ(device->lineSpeed(), 1000000u) << "the speed switch reached the device";

    // Unplugged and plugged in again: the link reports the loss and recovers.
    device->unplug();
    passUntil([&] { return !serviceRuns(); }, 5);
    EXPECT_TRUE(statuses.contains("Communication error with Device"));
    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }, 200));
}

TEST_F(ProgramAgainstDevice, WriteConfigAfterAnUnplugLosesNothing)
{
    auto device = startOverPseudoTerminal();
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    const QString shown = text("label_PAR_TEMP1_REGUL_NOM");
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->setText("33.5");
    f.get<QPushButton>("button_WriteConfig")->click();

    // The cable comes out before the pass: its poll loses the link, then the write is due.
    device->unplug();
    pass();
    EXPECT_FALSE(serviceRuns());
    EXPECT_EQ(text("label_PAR_TEMP1_REGUL_NOM"), shown) << "nothing was written";
    EXPECT_EQ(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text(), "33.5") << "still pending";
    EXPECT_TRUE(f.debugText().contains("Write Configuration Error"));

    // Plugged in again: the write that was kept reaches the device.
    ASSERT_TRUE(device->replug());
    ASSERT_TRUE(passUntil([&] { return device->parameterValue(0x00020013, 1) == 33.5; }, 300));
    EXPECT_TRUE(f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_NOM")->text().isEmpty());
}

// Answers that trickle in one byte at a time use up no budget: the whole start-up (limits, bulk reads)
// completes on the first identification, without a resend or a reconnect.
TEST_F(ProgramAgainstDevice, AnswersOneByteAtATimeStartUpWithoutResendOrReconnect)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "pseudo-terminal at 57600 baud" : "TCP");
        QTemporaryDir dir;
        sim::DeviceOptions options;
        options.tcpPort = 0;
        if (serial) {
            options.ptyLink = dir.filePath(QStringLiteral("devsim-tty"));
        }
        options.failures.byteBaud = 57600;
        auto device = startDevice(options);
        test::Program program;
        program.startUnattended(serial ? QStringList{"/Port", device->ptyPath(), "/Speed", "57600"}
                                       : QStringList{"/IP", test::hostOf(*device)});
        bool dropped = false;
        const QDeadlineTimer patience(std::chrono::seconds(60));
        while (!(program.serviceRuns() && program.get<QPushButton>("button_ExportConfig")->isEnabled()) &&
               !patience.hasExpired()) {
            const bool before = program.serviceRuns();
            program.pass();
            dropped = dropped || (before && !program.serviceRuns());
        }
        ASSERT_TRUE(program.serviceRuns());
        EXPECT_FALSE(dropped);
        EXPECT_EQ(test::countRequests(*device, "?IF"), 1) << "identified at the first try";
        EXPECT_FALSE(program.debugText().contains("Timeout")) << program.debugText().toStdString();
        EXPECT_FALSE(program.debugText().contains("receive failed"));
        if (!serial) {
            EXPECT_EQ(device->requestLog().filter("client connected").size(), 1) << "no reconnect";
        }
        EXPECT_NE(program.get<QLabel>("label_PAR_TEMP1_REGUL_NOM")->text(), "?") << "the bulk reads arrived";
    }
}

TEST_F(ProgramAgainstDevice, SimulateStartsTheBuiltInDevice)
{
    load({QStringLiteral("/Simulate")});
    EXPECT_TRUE(text("textBox_Ethernet_IP").startsWith("127.0.0.1:"));
    // Nothing real can be harmed: the demo shows every page.
    EXPECT_EQ(f.get<QTabWidget>("tabControl1")->count(), 15);
    EXPECT_EQ(text("label_AccessLevel"), "Full");
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    EXPECT_EQ(indicator(), kLime);
    EXPECT_EQ(text("label_ServiceSoftware_Connection"), "Ethernet");
}

// A new user learns what a login did: the strip names the level, and a wrong phrase is said in the
// status line until a right one brings the link's status back.
TEST_F(ProgramAgainstDevice, LoginNamesTheLevelAndSaysAWrongPhrase)
{
    auto device = test::startTcpDevice();
    load({QStringLiteral("/IP"), test::hostOf(*device)});
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    ASSERT_EQ(text("label_status"), "Connected");
    EXPECT_EQ(text("label_AccessLevel"), "Basic");

    auto* button = f.get<QPushButton>("button_login");
    const auto login = [&](const char* phrase) {
        f.get<QLineEdit>("textBox_login")->setText(QString::fromUtf8(phrase));
        button->click();
        ASSERT_TRUE(f.passUntil([&] { return button->isEnabled(); })) << "the check ends";
    };
    const struct
    {
        const char* phrase;
        const char* level;
        const char* status;
    } steps[] = {
        {"pkvdmx", "Basic", "Wrong pass phrase"},
        {"", "Basic", "Wrong pass phrase"},  // an empty phrase changes nothing
        {"marlo_7351", "Customer", "Connected"},
        {"", "Customer", "Connected"},
        {"Marlo_7351", "Customer", "Wrong pass phrase"},
        {"pkvdm", "Full", "Connected"},
        {"vorlek", "Basic", "Connected"},
    };
    for (const auto& step : steps) {
        login(step.phrase);
        EXPECT_EQ(text("label_AccessLevel"), step.level) << step.phrase;
        EXPECT_EQ(text("label_status"), step.status) << step.phrase;
        EXPECT_TRUE(text("textBox_login").isEmpty());
    }
    EXPECT_EQ(f.get<QTabWidget>("tabControl1")->count(), 1);

    // A status the link wrote after the message is not replaced by an older one.
    login("nothing");
    ASSERT_EQ(text("label_status"), "Wrong pass phrase");
    device->stop();
    ASSERT_TRUE(passUntil([&] { return !serviceRuns(); }, 300));
    ASSERT_NE(text("label_status"), "Wrong pass phrase");
    login("pkvdm");
    EXPECT_NE(text("label_status"), "Wrong pass phrase");
    EXPECT_NE(text("label_status"), "Connected");
    EXPECT_EQ(text("label_AccessLevel"), "Full");
}

// The device's unique id in its widest digits and the address the program reached it at show whole
// on their pages at the window's own size.
TEST_F(ProgramAgainstDevice, TheUniqueIdAndTheEthernetAddressShowWhole)
{
    auto device = test::startTcpDevice();
    const QFontMetrics metrics = f.get<QLabel>("label_UniqueId")->fontMetrics();
    QChar widest = QLatin1Char('0');
    for (const QChar digit : QStringLiteral("0123456789ABCDEF")) {
        widest = metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest) ? digit : widest;
    }
    // The id is made of the device type, serial number, hardware version and build number.
    const std::uint32_t raw = QString(8, widest).toUInt(nullptr, 16);
    for (const std::uint32_t id : {0x02010002u, 0x02010001u, 0x02010000u, 0x01010021u}) {
        ASSERT_TRUE(device->setParameterRaw(id, 1, raw));
    }
    load({QStringLiteral("/IP"), test::hostOf(*device)});
    ASSERT_TRUE(passUntil([&] { return serviceRuns(); }));
    const QString group(4, widest);
    ASSERT_EQ(text("label_UniqueId"), QStringList(6, group).join('-'));

    f.form->accessLevels().applyLevel(AccessLevel::Full);
    f.form->show();
    auto* tabs = f.get<QTabWidget>("tabControl1");
    tabs->setCurrentWidget(f.get<QWidget>("tabPage_Debug"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::showsWholeText(f.get<QLabel>("label_UniqueId")));

    tabs->setCurrentWidget(f.get<QWidget>("tabPage_Maintenance"));
    QCoreApplication::processEvents();
    auto* address = f.get<QLabel>("label_Ethernet_IP");
    EXPECT_EQ(address->text(), test::hostOf(*device));
    EXPECT_TRUE(test::showsWholeText(address));
    EXPECT_EQ(address->toolTip(), address->text());
}

}  // namespace soltara
