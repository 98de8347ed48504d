// Which tasks a pass runs for which link state, and how the request flags are consumed.
#include <gtest/gtest.h>

#include <csignal>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/message_policy.h"
#include "app/service_cycle.h"
#include "app/shutdown_signals.h"
#include "support/link_test_access.h"
#include "support/program_fixture.h"

using soltara::link::testing::LinkTestAccess;

namespace soltara {
namespace {

// Replaces the steps of a pass with recorders, so that a pass leaves a list of words instead of
// talking to a device. Tests set the link flags and the requests, call pass() and compare the
// words, whose order counts as much as their presence.
class Cycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loading comes before the replacements below, so start-up runs the real steps and only
        // the passes meet the recorders. /Unattended turns messages into lines of text; a message
        // box would wait for an answer nobody gives.
        f.form->Form1_Load({QStringLiteral("p"), QStringLiteral("/Unattended")});
        // Keeps messages out of the test's own output. They still reach textBox_debug, where some
        // tests read them.
        f.form->messagePolicy().standardError = nullptr;
        feature::Steps& t = cycle().steps;
        // The name is captured by value because the step is called long after this function has
        // returned. The recorded words contain no spaces, since words() splits the expected text
        // at them.
        auto record = [this](const char* name) { return [this, name] { log << QLatin1String(name); }; };
        t.replace("FTDI_ComManagement", record("FTDI"));
        t.replace("ETH_ComManagement", record("ETH"));
        t.replace("ValidatePending", record("Validate"));
        t.replace("PollMonitored", record("Poll"));
        t.replace("ReadConfiguration", record("Read"));
        t.replace("WritePending", record("Write"));
        t.replace("ReadLimits", record("Limits"));
        t.replace("BootloaderRun", record("Bootloader"));
        t.replace("CommSetTimeoutShort", record("Short"));
        t.replace("ResetTheDevice", record("Reset"));
        t.replace("ServiceSpecialFunctions", record("Status"));
        t.replace("AutoTune_Run", record("AutoTune"));
        t.replace("LUT_Run", record("LUT"));
        t.replace("LUT_LinkDown", record("LUTDown"));
        t.replace("GetFlashStatus", record("Flash"));
        t.replace("FastGraph_Run", record("FastGraph"));
        t.replace("Debug_WriteMonitorDataToFile", record("DebugLog"));
        t.replace("DSO_Run", record("DSO"));
        t.replace("SetStateInfo", record("State"));
        t.replace("DuViTCP_Run", record("Remote"));
        // A failing action loses the link, as a request left unanswered does.
        auto control = [this](const char* name) {
            return [this, name] {
                log << QLatin1String(name);
                // Looked up when the step runs, not when it is installed, so a test can fill or
                // clear the list between passes.
                if (failing.contains(QLatin1String(name))) {
                    LinkTestAccess::enterFlags(link(), false, false);
                }
            };
        };
        t.replace("Control_ReadParameter", control("ReadParameter"));
        t.replace("Control_SetAsFloatParameter", control("SetFloat"));
        t.replace("Control_SetAsintParameter", control("SetInt"));
        t.replace("Control_SendReset", control("SendReset"));
        t.replace("Control_ReadLimit", control("ReadLimit"));
        t.replace("Send_vexapar_FileString", control("SendString"));
    }

    ServiceCycle& cycle() { return f.form->serviceCycle(); }
    link::DeviceLink& link() { return f.form->deviceLink(); }
    PendingActions& actions() { return f.form->pendingActions(); }

    // Calls the pass directly, so no event loop or timer is needed. The log is cleared first,
    // which makes the result the words of this one pass.
    QStringList pass()
    {
        log.clear();
        cycle().CommunicationManagement();
        return log;
    }

    static QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); }

    test::Program f;
    QStringList log;
    QStringList failing;
};

TEST_F(Cycle, PassRunsTheTasksOfTheLinkState)
{
    struct Case
    {
        bool service;
        bool bootloader;
        bool disableService;
        bool eth;
        const char* tasks;
    };
    // A link with only the bootloader flag adds Bootloader and nothing that needs the service
    // link. LUTDown takes the place of the polls while the service flag is off. In the last row
    // the check box removes the polls although the link is up, and LUTDown stays away because the
    // link itself is not lost.
    const Case cases[] = {
        {false, false, false, false, "FTDI Validate LUTDown DSO State Remote"},
        {false, false, false, true, "ETH Validate LUTDown DSO State Remote"},
        {false, true, false, false, "FTDI Validate Bootloader LUTDown DSO State Remote"},
        {true, false, false, false,
         "FTDI Validate Bootloader Poll Status AutoTune LUT Flash FastGraph DebugLog DSO State Remote"},
        {true, true, true, false, "FTDI Validate Bootloader DebugLog DSO State Remote"},
    };
    for (const Case& c : cases) {
        // The link manager steps are only recorders here, so these flags hold for the whole pass.
        LinkTestAccess::enterFlags(link(), c.service, c.bootloader);
        LinkTestAccess::useEthernet(link(), c.eth);
        f.get<QCheckBox>("checkBox_DisableSericeCom")->setChecked(c.disableService);
        EXPECT_EQ(pass(), words(c.tasks)) << c.tasks;
        // The buttons follow the service flag alone: they stay enabled in the last row, where
        // polling is switched off, and disabled in the row with only the bootloader flag.
        for (const char* button : {"button_ReadConfig", "button_WriteConfig", "button_Send_vexapar_String"}) {
            EXPECT_EQ(f.get<QPushButton>(button)->isEnabled(), c.service) << button;
        }
        EXPECT_TRUE(cycle().passTimer().isActive());
    }
}

TEST_F(Cycle, TheConfigurationButtonsFollowTheLinkWithinAPass)
{
    auto* read = f.get<QPushButton>("button_ReadConfig");
    // No pass() is called in this test, so the buttons must react to the change of the flags
    // itself.
    LinkTestAccess::enterFlags(link(), true, false);
    EXPECT_TRUE(read->isEnabled());
    // A link lost by a task in the middle of a pass: no click reaches a dead link before the pass ends.
    LinkTestAccess::enterFlags(link(), false, true);
    EXPECT_FALSE(read->isEnabled());
    EXPECT_FALSE(f.get<QPushButton>("button_Send_vexapar_String")->isEnabled());
}

TEST_F(Cycle, AFirmwareUpdateDecidesWhatElseThePassPolls)
{
    LinkTestAccess::enterFlags(link(), true, false);
    const struct
    {
        feature::PassPolls polls;
        // MonitorOnly keeps Poll and Status but drops AutoTune, LUT, Flash and DSO; Nothing drops
        // Poll and Status as well. FastGraph, DebugLog, State and Remote run in all three rows.
        const char* tasks;
    } cases[] = {
        {feature::PassPolls::Everything,
         "FTDI Validate Bootloader Poll Status AutoTune LUT Flash FastGraph DebugLog DSO State Remote"},
        {feature::PassPolls::MonitorOnly,
         "FTDI Validate Bootloader Poll Status FastGraph DebugLog State Remote"},
        {feature::PassPolls::Nothing, "FTDI Validate Bootloader FastGraph DebugLog State Remote"},
    };
    for (const auto& c : cases) {
        cycle().steps.setPassPolls([&c] { return c.polls; });
        EXPECT_EQ(pass(), words(c.tasks)) << c.tasks;
    }
}

TEST_F(Cycle, TheLinkManagerStepDecidesForTheSamePass)
{
    // The link is down when the pass begins and comes up inside its first step. Poll can only
    // follow if the pass reads the flags after this step and not once at its start.
    cycle().steps.replace("FTDI_ComManagement", [this] {
        log << QStringLiteral("FTDI");
        LinkTestAccess::enterFlags(link(), true, false);
    });
    EXPECT_EQ(pass().mid(0, 4), words("FTDI Validate Bootloader Poll"));
    EXPECT_TRUE(f.get<QPushButton>("button_ReadConfig")->isEnabled());
}

TEST_F(Cycle, TimerIsOffDuringThePassAndFollowsTheRestartFlag)
{
    bool activeInside = true;
    // The step calls the pass it is running in. The inner call has to return at once; if it ran
    // the steps, it would reach this one again and never come to an end.
    cycle().steps.replace("DSO_Run", [&] {
        activeInside = cycle().passTimer().isActive();
        // As from a click handled while a message box of this pass is open: no second pass starts.
        cycle().CommunicationManagement();
    });
    EXPECT_EQ(pass().count(QStringLiteral("FTDI")), 1);
    EXPECT_FALSE(activeInside);
    EXPECT_TRUE(cycle().passTimer().isActive());

    // With the flag cleared a pass still runs to its end, but it leaves the timer stopped.
    cycle().gbAutoRestartTimer = false;
    pass();
    EXPECT_FALSE(cycle().passTimer().isActive());
}

TEST_F(Cycle, AFileDialogAskedInsideAPassIsRefusedAndOneFromAButtonIsShown)
{
    f.files->answers = {QStringLiteral("/tmp/inside.ini"), QStringLiteral("/tmp/outside.ini")};
    // Preset to a text, so the empty result below proves that the question was asked and refused.
    std::optional<QString> inside = QStringLiteral("not asked");
    cycle().steps.replace("DSO_Run",
                          [&] { inside = f.form->chooseFile(QStringLiteral("openFileDialog_Ini")); });
    pass();
    EXPECT_EQ(inside, std::nullopt) << "a dialog would hold the cycle until answered";
    EXPECT_TRUE(f.get<QPlainTextEdit>("textBox_debug")->toPlainText().contains("openFileDialog_Ini"));
    // The answers are handed out in order. Had the refused dialog used one up, this call would
    // return /tmp/outside.ini.
    EXPECT_EQ(f.form->chooseFile(QStringLiteral("openFileDialog_Ini")), QStringLiteral("/tmp/inside.ini"))
        << "the refused dialog took no answer";
}

TEST_F(Cycle, TwoClicksBeforeAPassReadOnce)
{
    LinkTestAccess::enterFlags(link(), true, false);
    // click() does nothing on a disabled button, so it is enabled by hand first.
    f.get<QPushButton>("button_ReadConfig")->setEnabled(true);
    f.get<QPushButton>("button_ReadConfig")->click();
    f.get<QPushButton>("button_ReadConfig")->click();
    // Clicks set a flag and are not counted, so two of them make one read. The pass clears the
    // flag, and the next one finds nothing to do.
    EXPECT_EQ(pass().count(QStringLiteral("Read")), 1);
    EXPECT_EQ(pass().count(QStringLiteral("Read")), 0);
}

TEST_F(Cycle, ASignalToCloseStopsThePassBeforeItsNextStep)
{
    // Must exist before the signal is raised: without a handler, SIGTERM would end the test
    // program itself.
    const ShutdownSignals closeSignals([] {});  // the event loop that would close the window never runs here
    LinkTestAccess::enterFlags(link(), true, false);
    actions().gbButton_ReadConfig_Clicked = true;
    actions().gbButton_ReadParameter = true;
    // The signal arrives during the first step, so the pass has to look for it between steps; a
    // check at its start alone would let Validate and the rest run.
    cycle().steps.replace("FTDI_ComManagement", [this] {
        log << QStringLiteral("FTDI");
        ::raise(SIGTERM);
    });
    EXPECT_EQ(pass(), words("FTDI"));
    EXPECT_TRUE(actions().gbButton_ReadConfig_Clicked) << "left for a pass that will not come";
    EXPECT_TRUE(actions().gbButton_ReadParameter);
}

TEST_F(Cycle, AWriteRunsBeforeTheStatusPanelOfItsPass)
{
    LinkTestAccess::enterFlags(link(), true, false);
    actions().gbButton_WriteConfig_Clicked = true;
    const QStringList tasks = pass();
    const auto at = tasks.indexOf(QStringLiteral("Write"));
    ASSERT_GE(at, 0);
    // Takes the two words from Write on, so Status must follow the write directly and the panel is
    // refreshed after it in the same pass.
    EXPECT_EQ(tasks.mid(at, 2), words("Write Status"));
}

TEST_F(Cycle, LinkLostDuringReadOrWriteIsReported)
{
    LinkTestAccess::enterFlags(link(), true, false);
    const auto loseLink = [this] { LinkTestAccess::enterFlags(link(), false, false); };
    // The replacement steps report nothing themselves. The messages come from the pass, which
    // finds the link gone when the step returns.
    cycle().steps.replace("ReadConfiguration", loseLink);
    cycle().steps.replace("WritePending", loseLink);
    actions().gbButton_ReadConfig_Clicked = true;
    pass();
    // The link is brought back so that the write starts with one and loses it by itself.
    LinkTestAccess::enterFlags(link(), true, false);
    actions().gbButton_WriteConfig_Clicked = true;
    pass();
    // The whole text is compared, so each failure gives exactly one line.
    EXPECT_EQ(
        f.get<QPlainTextEdit>("textBox_debug")->toPlainText(),
        QStringLiteral("[error] Error: Read Configuration Error\n[error] Error: Write Configuration Error"));
}

TEST_F(Cycle, ControlActionsRunInOrderAndStopWhenTheLinkIsLost)
{
    LinkTestAccess::enterFlags(link(), true, false);
    // The check box takes the polls out of the pass, but control actions that were asked for still
    // run. This keeps the expected lists short.
    f.get<QCheckBox>("checkBox_DisableSericeCom")->setChecked(true);
    PendingActions& a = actions();
    a.gbButton_ReadParameter = a.gbButton_SetAsFloatParameter = a.gbButton_SetAsintParameter = true;
    a.gbButton_SendReset = a.gbButton_ReadLimit = a.bgButton_vexapar_File_String = true;
    failing << QStringLiteral("SetInt");
    // SetInt loses the link, so the three actions after it are held back. The pass itself goes on,
    // and LUTDown appears because the later steps already see the lost link.
    EXPECT_EQ(
        pass(),
        words("FTDI Validate Bootloader ReadParameter SetFloat SetInt DebugLog LUTDown DSO State Remote"));
    EXPECT_TRUE(a.gbButton_SendReset && a.gbButton_ReadLimit && a.bgButton_vexapar_File_String);
    // The action that failed is used up and not repeated, while those never reached keep their
    // flags.
    EXPECT_FALSE(a.gbButton_SetAsintParameter);

    failing.clear();
    LinkTestAccess::enterFlags(link(), true, false);  // connected again
    // The three waiting actions run in their old order in the first pass with a link, without
    // being asked for again.
    EXPECT_EQ(pass(),
              words("FTDI Validate Bootloader SendReset ReadLimit SendString DebugLog DSO State Remote"));
    EXPECT_EQ(cycle().ContComDestAddr, 0);
}

TEST_F(Cycle, AFailedReadParameterLeavesReadLimitForTheNextPass)
{
    LinkTestAccess::enterFlags(link(), true, false);
    // The same rule as above, reached through the buttons: both requests are waiting when the
    // first one loses the link.
    f.get<QPushButton>("button_ParRead")->click();
    f.get<QPushButton>("button_VexaParCom_ReadLimit")->click();
    failing << QStringLiteral("ReadParameter");
    EXPECT_FALSE(pass().contains(QStringLiteral("ReadLimit")));
    EXPECT_TRUE(actions().gbButton_ReadLimit);
    LinkTestAccess::enterFlags(link(), true, false);  // connected again
    EXPECT_TRUE(pass().contains(QStringLiteral("ReadLimit")));
    EXPECT_FALSE(actions().gbButton_ReadLimit);
}

TEST_F(Cycle, AResetWithoutALinkIsDroppedAndWithOneGoesOutFirst)
{
    // Clicked while no device is connected. Unlike a read or a control action, a reset is not kept
    // until a link appears.
    f.get<QPushButton>("button_Reset")->click();
    EXPECT_FALSE(pass().contains(QStringLiteral("Reset")));
    EXPECT_FALSE(actions().gbButton_Reset) << "not kept for whichever device comes next";
    EXPECT_FALSE(link().DuViTCP_ResetIsPending());

    // From here on the link step connects and records nothing, so the lists below begin with
    // Validate. The pass that follows shows that the dropped reset does not come back once a
    // device is there.
    cycle().steps.replace("FTDI_ComManagement", [this] { LinkTestAccess::enterFlags(link(), true, false); });
    EXPECT_FALSE(pass().contains(QStringLiteral("Reset")));
    f.get<QPushButton>("button_Reset")->click();
    // The short timeout has to be set before the reset goes out, and both come before the first
    // poll.
    EXPECT_EQ(pass().mid(0, 5), words("Validate Bootloader Short Reset Poll"));
    EXPECT_FALSE(actions().gbButton_Reset);
    // ResetTheDevice is only a recorder here, so this mark is set outside that step.
    EXPECT_TRUE(link().DuViTCP_ResetIsPending());
}

TEST_F(Cycle, FirmwareOnlyLinkKeepsReadConfigWaiting)
{
    // The bootloader flag alone does not allow a configuration read. The request waits through the
    // pass and is served once the service flag is set.
    LinkTestAccess::enterFlags(link(), false, true);
    actions().gbButton_ReadConfig_Clicked = true;
    EXPECT_FALSE(pass().contains(QStringLiteral("Read")));
    EXPECT_FALSE(f.get<QPushButton>("button_ReadConfig")->isEnabled());
    EXPECT_TRUE(actions().gbButton_ReadConfig_Clicked);

    LinkTestAccess::enterFlags(link(), true, false);
    EXPECT_TRUE(pass().contains(QStringLiteral("Read")));
    EXPECT_FALSE(actions().gbButton_ReadConfig_Clicked);
}

TEST_F(Cycle, EachButtonRunsItsActionInTheNextPassAndNothingBefore)
{
    LinkTestAccess::enterFlags(link(), true, false);
    // The second text lists every word the click adds to a pass; button_Reset has two because it
    // runs two steps.
    const std::pair<const char*, const char*> buttons[] = {
        {"button_ReadConfig", "Read"},
        {"button_WriteConfig", "Write"},
        {"button_Reset", "Short Reset"},
        {"button_ParRead", "ReadParameter"},
        {"button_SetAsFloat32Param", "SetFloat"},
        {"button_SetAsint32Param", "SetInt"},
        {"button_ResetDevice", "SendReset"},
        {"button_VexaParCom_ReadLimit", "ReadLimit"},
        {"button_Send_vexapar_String", "SendString"},
    };
    // A pass without requests is the yardstick for each button below.
    const QStringList idle = pass();
    for (const auto& [button, action] : buttons) {
        log.clear();
        auto* widget = f.get<QPushButton>(button);
        widget->setEnabled(true);
        widget->click();
        // The action must not run inside the click handler, where it could cut into a pass that is
        // already under way.
        EXPECT_EQ(log, QStringList{}) << button << ": a click only asks";
        const QStringList ran = pass();
        for (const QString& word : words(action)) {
            EXPECT_TRUE(ran.contains(word)) << button << " ran " << ran.join(' ').toStdString();
        }
        // The size catches extra steps that the search above would miss. An idle pass has 13
        // words, so the pass after button_Reset must have 15.
        EXPECT_EQ(ran.size(), idle.size() + words(action).size()) << button << ": only its own action";
        EXPECT_EQ(pass(), idle) << button << ": once";
    }
}

TEST_F(Cycle, TheSideTimersRunFromTheStartWithoutADevice)
{
    int chartTicks = 0;
    int historyTicks = 0;
    cycle().steps.replace("GraphFunctions_Run", [&] { ++chartTicks; });
    cycle().steps.replace("CSV_SaveMonitorData_Run", [&] { ++historyTicks; });
    cycle().setPassesRunning(false);  // the ticks below come from the side timers alone
    // Only limits how long a failing run can take; the loop ends as soon as both counters reach 2.
    // A second tick shows that a timer repeats.
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while ((chartTicks < 2 || historyTicks < 2) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_GE(chartTicks, 2);
    EXPECT_GE(historyTicks, 2);
}

}  // namespace
}  // namespace soltara
