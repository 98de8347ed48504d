// Start-up, closing, title and the window's side of messages and debug output.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>

#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "app/window_title.h"
#include "support/link_test_access.h"
#include "support/program_fixture.h"

using soltara::link::testing::LinkTestAccess;

namespace soltara {
namespace {

// Puts a program path in front of the options, as in a real argument list.
QStringList argv(std::initializer_list<const char*> args)
{
    QStringList list{QStringLiteral("/opt/soltara/soltara-service")};
    for (const char* arg : args) {
        list << QString::fromUtf8(arg);
    }
    return list;
}

TEST(Startup, NoArgumentsGiveTheDefaults)
{
    test::Program f;
    // Building the program must not start the passes. Loading starts them and also changes the
    // interval, from 100 here to 500 below.
    EXPECT_FALSE(f.form->serviceCycle().passTimer().isActive());
    EXPECT_EQ(f.form->serviceCycle().passTimer().interval(), 100);
    f.form->Form1_Load(argv({}));
    EXPECT_EQ(f.get<QComboBox>("comboBox_ServiceSoftware_Connection")->currentText(), QStringLiteral("USB"));
    EXPECT_EQ(f.get<QLineEdit>("textBox_DeviceAddressForServiceCom")->text(), QString());
    EXPECT_EQ(f.get<QLineEdit>("textBox_InitialComSpeed")->text(), QStringLiteral("57600"));
    EXPECT_EQ(f.get<QLineEdit>("textBox_HiComSpeed")->text(), QStringLiteral("1000000"));
    EXPECT_FALSE(f.form->options().DuViTCP_Enabled);
    EXPECT_EQ(f.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed")->currentText(),
              QStringLiteral("Fast Model"));
    EXPECT_EQ(f.get<QComboBox>("comboBox_FastChartNrOfPoints")->currentText(), QStringLiteral("100"));

    auto& timer = f.form->serviceCycle().passTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 500);
    EXPECT_EQ(f.form->timerResolution().gucTimerRes, 7777u);

    auto* tabs = f.get<QTabWidget>("tabControl1");
    // Stops the test if the count is wrong, because widget(0) is null when there are no tabs and
    // the next line uses it.
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0)->objectName(), QStringLiteral("tabPage_Main"));
    for (const char* name :
         {"label369", "label_Bar_ObjectTemp1", "label_Bar_ActCurrent1", "label_Bar_ActVoltage1"}) {
        // isHidden() tells a label that was hidden on purpose from one whose window is simply not
        // on screen, which isVisible() would not.
        EXPECT_TRUE(f.get<QLabel>(name)->isHidden()) << name;
    }
    EXPECT_EQ(f.form->ServiceSWName, QStringLiteral("SOLTARA Software"));
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("SOLTARA Software          V 2.00"));
}

TEST(Startup, CommandLineFillsTheControlsBeforeTheSettingsAreApplied)
{
    test::Program f;
    // Each replaced step notes its name and what the window looks like at that moment, so one list
    // checks both the order of start-up and the state each step meets.
    QStringList seen;
    f.form->steps().replace("BootloaderPresetHexFile", [&] { seen << QStringLiteral("hex"); });
    f.form->steps().replace("ChangeServiceCommunication", [&] {
        seen << QStringLiteral("settings %1 %2 %3 tabs=%4")
                    .arg(f.get<QComboBox>("comboBox_ServiceSoftware_Connection")->currentText(),
                         f.get<QLineEdit>("textBox_Ethernet_IP")->text(),
                         f.get<QLineEdit>("textBox_DeviceAddressForServiceCom")->text())
                    .arg(f.get<QTabWidget>("tabControl1")->count());
    });
    f.form->steps().replace("ChartInit", [&] {
        seen << QStringLiteral("chart tabs=%1").arg(f.get<QTabWidget>("tabControl1")->count());
    });
    f.form->steps().replace("PAR_LimitStoreInitialize", [&] { seen << QStringLiteral("limits"); });

    f.form->Form1_Load(
        argv({"/IP", "127.0.0.5", "/DevAddr", "3", "/DuViTCP_Interface", "5025", "/Speed", "9600"}));

    // The settings step already sees the values of the command line, and /IP alone has switched
    // the connection to Ethernet. It also finds all 15 tabs, while the chart step finds one, so
    // the other tabs are removed between the two.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("hex"), QStringLiteral("settings Ethernet 127.0.0.5 3 tabs=15"),
                           QStringLiteral("chart tabs=1"), QStringLiteral("limits")}));
    // /Speed was given once and fills both speed boxes.
    EXPECT_EQ(f.get<QLineEdit>("textBox_InitialComSpeed")->text(), QStringLiteral("9600"));
    EXPECT_EQ(f.get<QLineEdit>("textBox_HiComSpeed")->text(), QStringLiteral("9600"));
    EXPECT_TRUE(f.form->options().DuViTCP_Enabled);
    EXPECT_EQ(f.form->options().DuViTCP_Port, 5025);
    EXPECT_TRUE(f.form->serviceCycle().passTimer().isActive());
}

TEST(Startup, BrokenCommandLinesNeverStopStartUp)
{
    {
        test::Program f;
        // /IP as the last word has no value, so neither the connection nor the address box
        // changes.
        f.form->Form1_Load(argv({"/IP"}));
        EXPECT_EQ(f.get<QComboBox>("comboBox_ServiceSoftware_Connection")->currentText(),
                  QStringLiteral("USB"));
        EXPECT_EQ(f.get<QLineEdit>("textBox_Ethernet_IP")->text(), QString());
    }
    {
        test::Program f;
        // /IP takes the next word as its host text, whatever it is, and selects Ethernet. The same
        // word is then read as an option and takes 5.
        f.form->Form1_Load(argv({"/IP", "/DevAddr", "5"}));
        EXPECT_EQ(f.get<QComboBox>("comboBox_ServiceSoftware_Connection")->currentText(),
                  QStringLiteral("Ethernet"));
        EXPECT_EQ(f.get<QLineEdit>("textBox_Ethernet_IP")->text(), QStringLiteral("/DevAddr"));
        EXPECT_EQ(f.get<QLineEdit>("textBox_DeviceAddressForServiceCom")->text(), QStringLiteral("5"));
    }
}

TEST(TimerResolutionTest, RequestsTheClampedMinimumAndReleasesIt)
{
    struct Case
    {
        std::optional<TimerCaps> caps;
        std::uint32_t expected;
    };
    // The platform's minimum is raised to at least 1 and then held to its maximum: 0 becomes 1, 5
    // stays 5, and 20 with a maximum of 10 becomes 10. Without any caps the result is kNone.
    const Case cases[] = {
        {TimerCaps{0, 1000000}, 1},
        {TimerCaps{5, 1000000}, 5},
        {TimerCaps{1, 1}, 1},
        {TimerCaps{20, 10}, 10},
        {std::nullopt, TimerResolution::kNone},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> begun;
        std::vector<std::uint32_t> ended;
        // The three functions read the caps, begin a resolution and end it. They are passed in, so
        // the test can record the calls without touching the system timer.
        TimerResolution resolution({[&] { return c.caps; }, [&](std::uint32_t ms) { begun.push_back(ms); },
                                    [&](std::uint32_t ms) { ended.push_back(ms); }});
        resolution.raise();
        EXPECT_EQ(resolution.gucTimerRes, c.expected);
        resolution.release();
        // What was begun must be ended with the same value, exactly once. Without caps neither
        // call may happen.
        const std::vector<std::uint32_t> requested =
            c.caps ? std::vector<std::uint32_t>{c.expected} : std::vector<std::uint32_t>{};
        EXPECT_EQ(begun, requested);
        EXPECT_EQ(ended, requested);
    }
}

TEST(Startup, ClosingReleasesResolutionAndDevice)
{
    // Declared before the program, because the callback refers to it and the program is destroyed
    // first.
    std::vector<std::uint32_t> ended;
    // The callback changes the settings before the window is built from them, so start-up already
    // uses the replaced timer functions.
    test::Program f(16, [&](Form1Settings& settings) {
        settings.timerPlatform = {[] {
                                      return std::optional<TimerCaps>(TimerCaps{5, 1000000});
                                  },
                                  [](std::uint32_t) {}, [&](std::uint32_t ms) { ended.push_back(ms); }};
    });
    int closedUsb = 0;
    f.form->steps().replace("CloseUsbDevice", [&] { ++closedUsb; });
    f.form->Form1_Load({QStringLiteral("p")});
    EXPECT_EQ(f.form->timerResolution().gucTimerRes, 5u);
    EXPECT_TRUE(f.form->close());
    // One entry with the value 5 means that closing released the resolution once, with the value
    // that was raised at start-up.
    EXPECT_EQ(ended, std::vector<std::uint32_t>{5});
    EXPECT_EQ(closedUsb, 1);
}

TEST(Title, ShowsVersionTransportHostAndAddress)
{
    const QString base = QStringLiteral("SOLTARA Software");
    const QString v = base + QStringLiteral("          V 2.00");
    // With USB and address 0 there is nothing to show but the version. An address other than 0
    // adds the # part, and Ethernet shows its host even when the address is 0.
    EXPECT_EQ(composeSoftwareTitle(base, false, 0, QStringLiteral("-"), QStringLiteral("0")), v);
    EXPECT_EQ(composeSoftwareTitle(base, false, 3, QStringLiteral("-"), QStringLiteral("3")),
              v + QStringLiteral("          USB:   #3"));
    EXPECT_EQ(composeSoftwareTitle(base, true, 0, QStringLiteral("127.0.0.5"), QStringLiteral("0")),
              v + QStringLiteral("          Ethernet:   127.0.0.5"));
    EXPECT_EQ(composeSoftwareTitle(base, true, 12, QStringLiteral("127.0.0.5"), QStringLiteral("12")),
              v + QStringLiteral("          Ethernet:   127.0.0.5   #12"));
}

TEST(Title, WindowComposesFromLinkAndLabels)
{
    test::Program f;
    f.form->Form1_Load(argv({}));
    // Only the transport and the address are set on the link; nothing is connected.
    LinkTestAccess::useEthernet(f.form->deviceLink(), true);
    LinkTestAccess::setAddress(f.form->deviceLink(), 12);
    // The link was never given this name, so finding it in the title shows that the host text
    // comes from the label.
    f.get<QLabel>("label_Ethernet_IP")->setText(QStringLiteral("device.lab"));
    f.get<QLabel>("label_DeviceAddressForServiceCom")->setText(QStringLiteral("12"));
    f.form->ChangeSoftwareTitle();
    EXPECT_TRUE(f.form->windowTitle().endsWith(QStringLiteral("Ethernet:   device.lab   #12")));
    EXPECT_TRUE(f.form->windowTitle().startsWith(QStringLiteral("SOLTARA Software          V 2.00")));
}

TEST(Messages, UnattendedMessagesBecomeDebugAndErrorLines)
{
    test::Program f;
    f.form->Form1_Load(argv({"/Unattended"}));
    QStringList stderrLines;
    // Set after loading, so the list holds only the message shown below.
    f.form->messagePolicy().standardError = [&](const QString& line) { stderrLines << line; };
    // Messages are not debug output: they are kept even with debug output switched off.
    f.get<QCheckBox>("checkBox_EnableDebugOutput")->setChecked(false);

    f.form->showMessage(QStringLiteral("Error"), QStringLiteral("Read Configuration Error\nsecond line"),
                        MessageIcon::Error);

    // The line break becomes " / ", which keeps a message on one line in both outputs.
    const QString line = QStringLiteral("[error] Error: Read Configuration Error / second line");
    EXPECT_EQ(stderrLines, QStringList{line});
    EXPECT_EQ(f.get<QPlainTextEdit>("textBox_debug")->toPlainText(), line);
}

TEST(Messages, AnOversizedMessageIsCutOnTheDebugOutputAndKeptWholeOnStandardError)
{
    test::Program f;
    f.form->Form1_Load(argv({"/Unattended"}));
    QStringList stderrLines;
    f.form->messagePolicy().standardError = [&](const QString& line) { stderrLines << line; };
    // 500 characters more than the debug output shows of one message, even before the title is put
    // in front.
    const QString text(MessagePolicy::kDebugMessageChars + 500, QLatin1Char('p'));

    f.form->showMessage(QStringLiteral("Import"), text, MessageIcon::Error);
    // A second line shows that the cut message fills a single block and that output goes on
    // normally after it.
    f.form->DebugMsg(QStringLiteral("after"));

    const QString whole = QStringLiteral("[error] Import: ") + text;
    EXPECT_EQ(stderrLines, QStringList{whole});
    auto* debug = f.get<QPlainTextEdit>("textBox_debug");
    // The limit covers the whole line with its prefix. "[error] Import: " has 16 characters, so
    // 516 are left out and not 500, and the number in the note must say so.
    EXPECT_EQ(debug->document()->firstBlock().text(),
              whole.left(MessagePolicy::kDebugMessageChars) +
                  QStringLiteral(" [... %1 more characters not shown]")
                      .arg(whole.size() - MessagePolicy::kDebugMessageChars));
    EXPECT_EQ(debug->document()->lastBlock().text(), QStringLiteral("after"));
}

TEST(Messages, AttendedMessagesWaitInOrderBehindOneBoxAndNeverHoldTheCaller)
{
    test::Program f;
    auto& messages = f.form->messagePolicy();
    // Boxes are opened only in attended mode, so the mode is set here explicitly.
    messages.setUnattended(false);
    f.form->showMessage(QStringLiteral("A"), QStringLiteral("first"), MessageIcon::Error);
    f.form->showMessage(QStringLiteral("B"), QStringLiteral("second"), MessageIcon::Warning);
    f.form->showMessage(QStringLiteral("A"), QStringLiteral("first"), MessageIcon::Error);
    EXPECT_EQ(messages.openBox(), nullptr) << "shown after the caller is done, not inside its call";

    // showMessage() only puts the message in the queue; the box is opened from the event loop.
    QCoreApplication::processEvents();
    ASSERT_NE(messages.openBox(), nullptr);
    EXPECT_EQ(messages.openBox()->windowTitle(), QStringLiteral("A"));
    EXPECT_EQ(messages.openBox()->textFormat(), Qt::PlainText);
    // Three messages were sent. The first is now in the box, the second waits, and the third was
    // dropped because it equals the first.
    ASSERT_EQ(messages.queued().size(), 1u) << "the same message is not queued twice";
    messages.openBox()->accept();
    // Closing a box does not open the next one directly; that also takes a turn of the event loop.
    QCoreApplication::processEvents();
    ASSERT_NE(messages.openBox(), nullptr);
    EXPECT_EQ(messages.openBox()->text(), QStringLiteral("second"));

    // A flood stays bounded: what finds the queue full goes to the debug output.
    const int flood = static_cast<int>(MessagePolicy::kQueuedMessages) + 2;
    for (int i = 0; i < flood; ++i) {
        // No events are processed in this loop and a box is open, so nothing leaves the queue. It
        // is empty at the start and takes the first kQueuedMessages texts; the last two find it
        // full.
        f.form->showMessage(QStringLiteral("Flood"), QString::number(i), MessageIcon::Error);
    }
    EXPECT_EQ(messages.queued().size(), MessagePolicy::kQueuedMessages);
    // The last number sent is flood - 1, and it must be the newest line of the debug output, so
    // the overflow is written there at once and not lost.
    EXPECT_TRUE(f.get<QPlainTextEdit>("textBox_debug")
                    ->toPlainText()
                    .endsWith(QStringLiteral("[error] Flood: %1").arg(flood - 1)));
}

TEST(Messages, DebugOutputFollowsItsCheckBoxAndKeepsTheNewestLines)
{
    test::Program f;
    auto* debug = f.get<QPlainTextEdit>("textBox_debug");
    f.get<QCheckBox>("checkBox_EnableDebugOutput")->setChecked(false);
    // A line sent while the box is unchecked is not shown, in contrast to the messages above,
    // which ignore the check box.
    f.form->DebugMsg(QStringLiteral("hidden"));
    EXPECT_TRUE(debug->toPlainText().isEmpty());

    f.get<QCheckBox>("checkBox_EnableDebugOutput")->setChecked(true);
    for (int i = 0; i < MessagePolicy::kDebugLines + 3; ++i) {
        f.form->DebugMsg(QStringLiteral("line %1").arg(i));
    }
    // Each line is one block of the text document, so the block count is the number of lines kept.
    EXPECT_EQ(debug->blockCount(), MessagePolicy::kDebugLines);
    EXPECT_EQ(debug->document()->firstBlock().text(), QStringLiteral("line 3"));
    EXPECT_EQ(debug->document()->lastBlock().text(),
              QStringLiteral("line %1").arg(MessagePolicy::kDebugLines + 2));
}

}  // namespace
}  // namespace soltara
