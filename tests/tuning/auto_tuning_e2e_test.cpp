// Auto tuning against the virtual device's tuning, the whole program driven by its passes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>

#include "app/access_levels.h"
#include "app/device_services.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "sim/virtual_device.h"
#include "support/program_fixture.h"
#include "support/remote_station.h"
#include "tuning/auto_tuning_module.h"

namespace soltara {
namespace {

using tuning::AutoTuning;

constexpr std::uint32_t kOutputEnable = 0x00020002;
constexpr std::uint32_t kInputSelection = 0x00020000;
// The two controller settings that are read back from the device, to prove that a copied value was
// also written and not just shown in the window.
constexpr std::uint32_t kKp = 0x0002001B;
constexpr std::uint32_t kTi = 0x0002001D;

// The results in the order "Get Results" reports them, with the label that shows each and its
// decimals.
const struct
{
    // Requests name these ids in hexadecimal: 51010 is C742 and 51015 is C747. The tests use that
    // to count the reads of the first result and to make the read of Ti fail.
    std::uint16_t id;
    const char* label;
    int decimals;
} kResults[AutoTuning::kResults] = {
    {51010, "label_AutoTune_2a", 3},
    {51011, "label_AutoTune_2d", 1},
    {51012, "label_AutoTune_Ku", 1},
    {51013, "label_AutoTune_Tu", 1},
    {51014, "label_AutoTune_Kp", 3},
    {51015, "label_AutoTune_Ti", 3},
    {51016, "label_AutoTune_Td", 3},
    {51022, "label_AutoTune_SlowKp", 3},
    {51023, "label_AutoTune_SlowTi", 1},
    {51017, "label_AutoTune_RampMaxSpeed", 3},
    {51018, "label_AutoTune_RampProxWidth", 1},
    {51024, "label_AutoTuning_DPartDampingValue", 3},
};

TEST(AutoTuningProgress, IsTruncatedAndLimitedToTheBar)
{
    // The fraction is dropped, not rounded, so 42.9 shows as 42, and values outside the bar are
    // held at 0 or 100. NaN has to be caught before the conversion, since C++ does not define its
    // value as an integer.
    const struct
    {
        float device;
        int shown;
    } cases[] = {
        {100.7f, 100}, {-3.2f, 0}, {42.9f, 42}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AutoTuning::progressValue(c.device), c.shown) << c.device;
    }
}

/// Starts a virtual device whose controller can be tuned (output on, temperature controller) with
/// the tuning's phases a hundred times shorter.
std::unique_ptr<sim::VirtualDevice> startTunableDevice(int port = 0)
{
    // Port 0 takes a free port; a given port lets a test start the device where the program is
    // already looking. The checks are EXPECT because GoogleTest's ASSERT cannot be used in a
    // function that returns a value.
    sim::DeviceOptions options;
    options.tcpPort = port;
    options.timeScale = 0.01;
    auto device = test::startDevice(options);
    EXPECT_TRUE(device->setParameterValue(kOutputEnable, 1, 1));
    EXPECT_TRUE(device->setParameterValue(kInputSelection, 1, 2));
    return device;
}

// The whole program connected to a tunable device. Tests act through the window, the remote
// interface or the device itself, and the program moves on only when a pass runs, so what is
// checked between two passes is the state the first one left.
class AutoTuningE2e : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        // The base sets the English number format first, so the program is loaded with the format
        // in which the tests compare and parse its texts.
        ProgramFixture::SetUp();
        device = startTunableDevice();
        load({QStringLiteral("/IP"), test::hostOf(*device), QStringLiteral("/DuViTCP_Interface"),
              QStringLiteral("0")});
        ASSERT_TRUE(f.passUntilConnected());
    }

    QString text(const char* label) const { return f.get<QLabel>(label)->text(); }
    QString box(const char* name) const { return f.get<QLineEdit>(name)->text(); }
    bool readConfigPending() const { return f.form->pendingActions().gbButton_ReadConfig_Clicked; }
    bool writeConfigPending() const { return f.form->pendingActions().gbButton_WriteConfig_Clicked; }
    // Gives the tuning itself, so that a test can run its step alone, without the rest of a pass,
    // which would consume the flags the step raises.
    AutoTuning& autoTuning()
    {
        return f.form->deviceServices().module<tuning::AutoTuningModule>().autoTuning();
    }

    /// What the device holds as tuning result `id`.
    float deviceResult(std::uint16_t id) const
    {
        // The raw bits are read as a float; a parameter the device does not have gives 0, which no
        // result of a successful run may be.
        return std::bit_cast<float>(device->vexaParameterRaw(id).value_or(0));
    }

    /// Starts a run with the window's button and passes until it has ended in success.
    void runTuning(int model)
    {
        // The index is the model number the device reports back; 1 is what the remote command
        // calls "Slow Model". The label and bar must not still show an earlier success, because
        // `passUntil` tests its condition before the first pass and would return at once.
        f.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed")->setCurrentIndex(model);
        f.get<QPushButton>("button_AutoTune_Tuning_Start")->click();
        // A pass reads the progress before the status: the run may end between the two reads, and
        // the bar reaches 100 one pass after the status says so.
        ASSERT_TRUE(f.passUntil([this] {
            return text("label_AutoTune_Status") == "Success. Tuning Complete!" &&
                   f.get<QProgressBar>("progressBar_AutoTune")->value() == 100;
        })) << text("label_AutoTune_Status").toStdString();
        ASSERT_EQ(device->tuningModel(), model);
    }

    /// Fills the copy's targets with a mark that no copy writes.
    void markCopyTargets()
    {
        // The same six boxes as in `expectCopyTargetsKept`; a new copy target belongs in both
        // lists, or a copy into it would go unnoticed.
        for (const char* name : {"textBox_PAR_TEMP1_REGUL_KP", "textBox_PAR_TEMP1_REGUL_TI",
                                 "textBox_PAR_TEMP1_REGUL_TD", "textBox_PAR_TEMP1_NOM_RAMP_S2",
                                 "textBox_PAR_TEMP1_NOM_RAMP_T", "textBox_PAR_TEMP1_REGUL_D_PT1"}) {
            f.get<QLineEdit>(name)->setText("keep");
        }
    }
    // To be called right after the pass that handled the copy: a later pass consumes Write Config,
    // and the last check would then hold even if the copy had raised it.
    void expectCopyTargetsKept()
    {
        for (const char* name : {"textBox_PAR_TEMP1_REGUL_KP", "textBox_PAR_TEMP1_REGUL_TI",
                                 "textBox_PAR_TEMP1_REGUL_TD", "textBox_PAR_TEMP1_NOM_RAMP_S2",
                                 "textBox_PAR_TEMP1_NOM_RAMP_T", "textBox_PAR_TEMP1_REGUL_D_PT1"}) {
            EXPECT_EQ(box(name), "keep") << name;
        }
        EXPECT_FALSE(writeConfigPending()) << "nothing to write";
    }

    // Belongs to the derived class and is therefore destroyed before the program in the base,
    // which sees the device go away first.
    std::unique_ptr<sim::VirtualDevice> device;
};

TEST_F(AutoTuningE2e, StatusChangesRaiseReadConfigOnceWhenARunEnds)
{
    // Statuses 1 to 3 count as a run in progress. Leaving them for 4, 10 or 0 raises Read Config,
    // whatever the outcome; 3 to 2 stays within the run, and 4 to 0 or 0 to 10 starts outside one.
    const struct
    {
        int from;
        int to;
        bool raises;
    } cases[] = {{3, 4, true}, {1, 10, true}, {2, 0, true}, {4, 0, false}, {0, 10, false}, {3, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // The pass lets the program take in the starting status, since the flag depends on the
        // change between two reads. The flag is then cleared, so that only the step to `c.to` can
        // raise it.
        device->forceTuningStatus(c.from);
        pass();
        f.form->pendingActions().gbButton_ReadConfig_Clicked = false;
        device->forceTuningStatus(c.to);
        // Read Config is consumed in the pass after the one that raised it.
        autoTuning().AutoTune_Run();
        EXPECT_EQ(readConfigPending(), c.raises);
        f.form->pendingActions().gbButton_ReadConfig_Clicked = false;
        // The status is the same as at the last read, so a second step must not raise the flag
        // again.
        autoTuning().AutoTune_Run();
        EXPECT_FALSE(readConfigPending()) << "once";
    }

    device->forceTuningStatus(4);
    pass();
    EXPECT_EQ(text("label_AutoTune_Status"), "Success. Tuning Complete!");
    device->forceTuningStatus(7);
    pass();
    EXPECT_EQ(text("label_AutoTune_Status"), "Success. Tuning Complete!") << "status 7 leaves the text";

    device->forceTuningProgress(42.9f);
    pass();
    EXPECT_EQ(f.get<QProgressBar>("progressBar_AutoTune")->value(), 42);
}

TEST_F(AutoTuningE2e, ARunEndsInSuccessAndTheCopyWritesTheRecommendedValues)
{
    runTuning(0);
    EXPECT_EQ(text("label_ATune_Hint"), "") << "output on, temperature controller: no hint";
    // The run's results are distinct numbers, so that a value taken from the wrong source shows.
    std::set<float> distinct;
    for (const auto& result : kResults) {
        // Zero is also what a missing result reads as, so it must not count as one of the distinct
        // values.
        EXPECT_GT(deviceResult(result.id), 0.0f) << result.id;
        distinct.insert(deviceResult(result.id));
    }
    EXPECT_EQ(distinct.size(), std::size(kResults));
    EXPECT_EQ(text("label_AutoTune_Kp"), numfmt::formatFixed(deviceResult(51014), 3) + " %/\u00B0C");
    EXPECT_EQ(text("label_AutoTune_SlowTi"), numfmt::formatFixed(deviceResult(51023), 1) + " s");

    // The fast PID set with the recommended ramp, without the damping.
    f.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->setChecked(false);
    f.get<QCheckBox>("checkBox_AutoTune_UseRamp")->setChecked(true);
    f.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->setChecked(false);
    // Emptied before the copy, so that the box being empty afterwards shows that the copy did not
    // write the damping.
    f.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_D_PT1")->clear();
    f.get<QPushButton>("button_AutoTune_Copy")->click();
    pass();  // the copy, which raises Write Config
    EXPECT_TRUE(writeConfigPending());
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_TD"), numfmt::formatGeneralFloat(deviceResult(51016)));
    EXPECT_EQ(box("textBox_PAR_TEMP1_NOM_RAMP_S2"), numfmt::formatGeneralFloat(deviceResult(51017)));
    EXPECT_EQ(box("textBox_PAR_TEMP1_NOM_RAMP_T"), numfmt::formatGeneralFloat(deviceResult(51018)));
    EXPECT_TRUE(box("textBox_PAR_TEMP1_REGUL_D_PT1").isEmpty()) << "damping not wanted";
    pass();  // the write
    EXPECT_FALSE(writeConfigPending());
    const float kp = deviceResult(51014);
    const float ti = deviceResult(51015);
    // The value went to the device by way of the box's text, so a relative difference of 0.1 % is
    // allowed: for a Kp of 20 that is 0.02. A missing parameter gives -1 and fails.
    EXPECT_NEAR(device->parameterValue(kKp).value_or(-1), static_cast<double>(kp), 1e-3 * kp) << "Kp";
    EXPECT_NEAR(device->parameterValue(kTi).value_or(-1), static_cast<double>(ti), 1e-3 * ti) << "Ti";
    // The labels then show what the device holds now.
    QString shownKp;
    // The label follows in some later pass. Text that is no number counts as -1, which is further
    // than 1 % from a positive Kp, so the wait goes on. `shownKp` lives outside the lambda so that
    // a failure can print the last text seen.
    ASSERT_TRUE(f.passUntil([&] {
        shownKp = text("label_PAR_TEMP1_REGUL_KP");
        return std::abs(numfmt::parseRegional(shownKp).value_or(-1) - static_cast<double>(kp)) < 1e-2 * kp;
    })) << shownKp.toStdString()
        << " vs " << kp;
}

TEST_F(AutoTuningE2e, TheSlowPiCopyTakesTheSlowSetAndZeroesTd)
{
    runTuning(1);
    f.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->setChecked(true);
    f.get<QCheckBox>("checkBox_AutoTune_UseRamp")->setChecked(false);
    f.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->setChecked(true);
    // Every box gets the mark, so the ramp boxes can be shown to be untouched while the other four
    // are overwritten.
    markCopyTargets();
    f.get<QPushButton>("button_AutoTune_Copy")->click();
    pass();
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_KP"), numfmt::formatGeneralFloat(deviceResult(51022)));
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_TI"), numfmt::formatGeneralFloat(deviceResult(51023)));
    // Shows that the slow and the fast Kp differ in this run; if they were equal, the check two
    // lines up would pass with the wrong set as well.
    EXPECT_NE(box("textBox_PAR_TEMP1_REGUL_KP"), numfmt::formatGeneralFloat(deviceResult(51014)));
    // There is no slow Td among the results. The copy has to write zero, or the Td already in the
    // box would remain and act together with the slow Kp and Ti.
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_TD"), "0");
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_D_PT1"), numfmt::formatGeneralFloat(deviceResult(51024)));
    EXPECT_EQ(box("textBox_PAR_TEMP1_NOM_RAMP_S2"), "keep") << "recommended ramp unchecked";
    EXPECT_EQ(box("textBox_PAR_TEMP1_NOM_RAMP_T"), "keep");
    EXPECT_TRUE(writeConfigPending());
}

TEST_F(AutoTuningE2e, NothingIsCopiedAfterAFailedRunOrWhenAResultCannotBeRead)
{
    // Each `ask` runs passes of its own and so moves the program on. That is why the copy targets
    // and flags are checked before the next request is sent.
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    EXPECT_EQ(station.ask(">Auto Tuning|Get Results\r"), ">ERROR Exception: no tuning results\r\n")
        << "no run yet";

    // With the output off the device refuses the run: status 10, its results all 0.
    ASSERT_TRUE(device->setParameterValue(kOutputEnable, 1, 0));
    f.get<QPushButton>("button_AutoTune_Tuning_Start")->click();
    ASSERT_TRUE(
        f.passUntil([this] { return text("label_AutoTune_Status") == "Error. Check Error Number!"; }));
    markCopyTargets();
    f.get<QPushButton>("button_AutoTune_Copy")->click();
    pass();
    expectCopyTargetsKept();
    EXPECT_TRUE(f.debugText().contains("the last tuning did not end in success"))
        << f.debugText().toStdString();
    EXPECT_EQ(station.ask(">Auto Tuning|Get Results\r"), ">ERROR Exception: no tuning results\r\n");
    // The remote copy is refused at once and leaves no request behind; one left set would be
    // carried out after a later successful run.
    EXPECT_EQ(station.ask(">Auto Tuning|Copy Results\r"), ">ERROR Exception: no tuning results\r\n");
    EXPECT_FALSE(autoTuning().requests().copyValues);

    // A successful run, then the device stops answering the read of Ti: nothing of the set is copied.
    device->clearError();
    ASSERT_TRUE(device->setParameterValue(kOutputEnable, 1, 1));
    runTuning(0);
    // The device's status is already 4 from the run just finished, so the wait below also needs
    // the start count to rise before it takes a 4 for the new run's end.
    const int starts = device->tuningStarts();
    // A `<` joins two commands in one request, and the reply joins their answers the same way. The
    // start is accepted, and from then on the earlier results no longer count.
    EXPECT_EQ(station.ask(">Auto Tuning|Start|Fast Model<Auto Tuning|Copy Results\r"),
              ">OK<ERROR Exception: no tuning results\r\n")
        << "a copy asked for after a start would take the run before";
    // The label shows the run before until a pass reads the new one's status: wait for the device.
    ASSERT_TRUE(f.passUntil([&] { return device->tuningStarts() > starts && device->tuningStatus() == 4; }));
    ASSERT_TRUE(f.passUntil([this] { return text("label_AutoTune_Status") == "Success. Tuning Complete!"; }));
    markCopyTargets();
    auto modes = device->failureModes();
    // C747 is 51015, the fast Ti. Only this read fails while the other results still arrive, which
    // shows that the copy takes the whole set or nothing.
    modes.errorForRequest = "?VRC747";
    device->setFailureModes(modes);
    f.get<QPushButton>("button_AutoTune_Copy")->click();
    pass();
    expectCopyTargetsKept();
    EXPECT_TRUE(f.debugText().contains("could not be read")) << f.debugText().toStdString();
    // Back on the link, the results are read anew and Ti still fails: no results to report.
    f.form->accessLevels().applyLevel(AccessLevel::Customer);
    // Results of an ended run are read again only while the page is shown. On a hidden page the
    // values from the successful run would stay, and the command would go on reporting them.
    f.get<QTabWidget>("tabControl1")->setCurrentWidget(f.get<QWidget>("tabPage_AutoTuning"));
    // Asked repeatedly, because the answer changes only after a pass has met the failing read.
    EXPECT_TRUE(f.passUntil(
        [&] {
            return station.ask(">Auto Tuning|Get Results\r") == ">ERROR Exception: no tuning results\r\n";
        },
        std::chrono::seconds(20)));
    device->setFailureModes({});
}

TEST_F(AutoTuningE2e, TheRemoteCommandRunsATuning)
{
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    // Three kinds of bad request: an unknown model, an unknown command and a missing field. Each
    // has its own answer, and none may start a run.
    EXPECT_EQ(station.ask(">Auto Tuning|Start|Medium Model\r"), ">Error value not available\r\n");
    EXPECT_EQ(station.ask(">Auto Tuning|Frobnicate\r"), ">Error Field 1 Parameter not supported\r\n");
    EXPECT_TRUE(station.ask(">Auto Tuning\r").startsWith(">ERROR Exception: "));
    EXPECT_EQ(device->tuningStarts(), 0) << "nothing started";

    EXPECT_EQ(station.ask(">Auto Tuning|Start|Slow Model\r"), ">OK\r\n");
    QByteArray status;
    // The condition itself asks the station, and each question runs passes. Waiting for `|100|` as
    // well as the text makes sure that the progress has caught up with the status.
    ASSERT_TRUE(f.passUntil([&] {
        status = station.ask(">Auto Tuning|Get Status\r");
        return status.startsWith(">Success. Tuning Complete!|100|");
    })) << status.toStdString();
    EXPECT_EQ(device->tuningModel(), 1);
    // The reply has the form `>a|b|...` with CR LF at the end: `trimmed` drops the line end,
    // `mid(1)` the leading `>`, and the split leaves one field per result. The size is asserted
    // because the loop indexes the fields by row.
    const QList<QByteArray> values = station.ask(">Auto Tuning|Get Results\r").trimmed().mid(1).split('|');
    ASSERT_EQ(values.size(), AutoTuning::kResults);
    for (int i = 0; i < AutoTuning::kResults; ++i) {
        // The remote interface reports general float text, without the unit and the fixed decimals
        // that the labels use.
        EXPECT_EQ(values[i], numfmt::formatGeneralFloat(deviceResult(kResults[i].id)).toUtf8())
            << kResults[i].id;
    }

    EXPECT_EQ(station.ask(">Auto Tuning|Copy Results\r"), ">OK\r\n");
    EXPECT_EQ(box("textBox_PAR_TEMP1_REGUL_KP"), numfmt::formatGeneralFloat(deviceResult(51014)));
    EXPECT_EQ(station.ask(">Is Connected\r"), ">OK\r\n") << "the write ran in the pass after the copy";
    EXPECT_FALSE(writeConfigPending());
    EXPECT_NEAR(device->parameterValue(kKp).value_or(-1), static_cast<double>(deviceResult(51014)),
                1e-3 * deviceResult(51014));

    // Start and cancel travel in one request and are both accepted. The last run left the status
    // at 4, so waiting for 0 cannot succeed on the old value.
    EXPECT_EQ(station.ask(">Auto Tuning|Start|Fast Model<Auto Tuning|Cancel\r"), ">OK<OK\r\n");
    ASSERT_TRUE(f.passUntil([&] { return device->tuningStatus() == 0; }));
}

TEST_F(AutoTuningE2e, TheResultsAreReadWhileARunIsOnWhenItEndsAndWhileThePageIsShown)
{
    // C742 is 51010, the first result; its read stands for one reading of the results.
    const auto resultReads = [this] { return test::countRequests(*device, QStringLiteral("?VRC742")); };
    const auto statusReads = [this] { return test::countRequests(*device, QStringLiteral("?VRC74C")); };
    auto* tabs = f.get<QTabWidget>("tabControl1");
    // The first part counts the reads with the page hidden, so the test must not begin on the
    // tuning page.
    ASSERT_NE(tabs->currentWidget(), f.get<QWidget>("tabPage_AutoTuning"));

    // Idle, page hidden: the results were read when the device connected and cannot change.
    device->clearRequestLog();
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(resultReads(), 0);
    EXPECT_EQ(statusReads(), 5) << "status and progress are read every pass";
    EXPECT_EQ(test::countRequests(*device, QStringLiteral("?VRC74D")), 5);

    // On view: every pass.
    f.form->accessLevels().applyLevel(AccessLevel::Customer);
    tabs->setCurrentWidget(f.get<QWidget>("tabPage_AutoTuning"));
    // Cleared after the page is put on view, so that exactly the three passes below are counted.
    device->clearRequestLog();
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    EXPECT_EQ(resultReads(), 3);
    // Leaves the tuning page again; otherwise the reads during and after the run would come from
    // the page being shown and not from the run.
    tabs->setCurrentIndex(0);

    // A run: read while it is on and once when it ends, so that the labels show its results.
    device->clearRequestLog();
    runTuning(0);
    // At least one read during the run and one at its end. The exact number depends on how many
    // passes fit into the run.
    EXPECT_GE(resultReads(), 2);
    for (const auto& result : kResults) {
        EXPECT_TRUE(
            text(result.label).startsWith(numfmt::formatFixed(deviceResult(result.id), result.decimals)))
            << result.label << ": " << text(result.label).toStdString();
    }
    device->clearRequestLog();
    for (int i = 0; i < 3; ++i) {
        pass();
    }
    EXPECT_EQ(resultReads(), 0) << "ended: the results stay as read";
}

/// The program looking for a device on a port where none listens yet.
class AutoTuningWithoutDevice : public test::ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Listening once makes the system pick a free port. After the close nobody answers there,
        // but the number is known, so the program can look for a device that the test starts on it
        // later.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
        probe.close();
        load({QStringLiteral("/DuViTCP_Interface"), QStringLiteral("0"), QStringLiteral("/IP"),
              QStringLiteral("127.0.0.1:%1").arg(port)});
        // One pass without a device on the port, so the requests of the test meet a program that
        // has already run but has no link.
        pass();
    }

    quint16 port = 0;
};

TEST_F(AutoTuningWithoutDevice, RequestsAreRefusedAndNeverReachTheNextDevice)
{
    test::RemoteStation station(f, f.form->deviceServices().commandServer().listeningPort());
    // Start, cancel and copy need the device and are refused for want of a link. Get Results is
    // answered from what the program holds, so it reports that there are no results instead.
    EXPECT_EQ(station.ask(">Auto Tuning|Start|Fast Model\r"), ">ERROR COM\r\n");
    EXPECT_EQ(station.ask(">Auto Tuning|Cancel\r"), ">ERROR COM\r\n");
    EXPECT_EQ(station.ask(">Auto Tuning|Copy Results\r"), ">ERROR COM\r\n");
    EXPECT_EQ(station.ask(">Auto Tuning|Get Results\r"), ">ERROR Exception: no tuning results\r\n");

    for (const char* button :
         {"button_AutoTune_Tuning_Start", "button_AutoTune_Tuning_Stop", "button_AutoTune_Copy"}) {
        f.get<QPushButton>(button)->click();
    }
    const auto& requests =
        f.form->deviceServices().module<tuning::AutoTuningModule>().autoTuning().requests();
    // No pass runs between the clicks and this check, so a request left by a button would still be
    // set here.
    EXPECT_FALSE(requests.start || requests.stop || requests.copyValues);
    EXPECT_TRUE(f.debugText().contains("No device is connected: the tuning was not started."))
        << f.debugText().toStdString();

    auto device = startTunableDevice(port);
    ASSERT_TRUE(f.passUntil([this] { return serviceRuns(); }));
    // The device now listens on the port the program was given from the start. The further passes
    // give a request that had been kept the chance to go out before the counts are taken.
    for (int i = 0; i < 5; ++i) {
        pass();
    }
    EXPECT_EQ(device->tuningStarts(), 0);
    // Start and cancel are the writes to C738 and C739. The log is searched for them as well,
    // because a cancel would not show in the count of starts.
    EXPECT_EQ(test::countRequests(*device, QStringLiteral("VSC739")), 0) << "no cancel";
    EXPECT_EQ(test::countRequests(*device, QStringLiteral("VSC738")), 0) << "no start";
}

}  // namespace
}  // namespace soltara
