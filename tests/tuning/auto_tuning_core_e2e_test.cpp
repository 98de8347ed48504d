// The auto tuning against the virtual device over loopback TCP, without a window: what it mirrors
// goes into the feature's state, what it copies into the configuration's pending values.
#include <gtest/gtest.h>

#include <bit>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "../link/fake_link_window.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "link/device_link.h"
#include "link/usb_link.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"
#include "presentation/parameter_set.h"
#include "sim/virtual_device.h"
#include "support/tcp_link.h"
#include "tuning/auto_tuning.h"
#include "tuning/auto_tuning_state.h"

using namespace soltara;

namespace {

// Parameter ids that `SetUp` writes on the device: output enable becomes 1 and input selection 2,
// the state in which the device accepts a tuning run.
constexpr std::uint32_t kOutputEnable = 0x00020002;
constexpr std::uint32_t kInputSelection = 0x00020000;

/// A device whose controller can be tuned, with the tuning's phases a hundred times shorter, the link
/// connected to it, and the auto tuning on the feature's state.
struct TuningOnDevice : ::testing::Test, test::ParameterSide
{
    // The device has to listen before the link connects: port 0 lets it take a free port, which
    // `connectOverTcp` then asks it for. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        sim::DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.timeScale = 0.01;
        device = std::make_unique<sim::VirtualDevice>(options);
        ASSERT_TRUE(device->start());
        ASSERT_TRUE(device->setParameterValue(kOutputEnable, 1, 1));
        ASSERT_TRUE(device->setParameterValue(kInputSelection, 1, 2));
        ASSERT_TRUE(test::connectOverTcp(link, window, *device));
    }

    /// Starts a run of `model` and passes until the state shows its success.
    void runToSuccess(int model)
    {
        state.setThermalModel(model);
        tuning.requests().start = true;
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        // The body runs before the first check, so the start request is handed over even when the
        // state still shows an earlier success. Status and progress must both arrive, as either
        // may be one call behind the other.
        do {
            tuning.AutoTune_Run();
        } while (!(state.status() == "Success. Tuning Complete!" && state.progress() == 100) &&
                 !deadline.hasExpired());
        // The loop also ends at its deadline, so the status is checked once more. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ(state.status(), "Success. Tuning Complete!");
        ASSERT_EQ(device->tuningModel(), model);
    }

    float deviceResult(std::uint16_t id) const
    {
        // The device holds the result as the raw bits of a float: 0x3F800000 would read as 1.0. A
        // missing parameter becomes 0.0, which the tests' greater-than-zero checks catch.
        return std::bit_cast<float>(device->vexaParameterRaw(id).value_or(0));
    }
    // A name that the parameter set does not know throws here and so fails the test, instead of
    // yielding a wrong entry.
    std::size_t index(const char* name) const { return set.indexOf(QLatin1String(name)).value(); }
    QString pending(const char* name) const { return set.at(index(name)).pendingText; }

    std::unique_ptr<sim::VirtualDevice> device;
    PendingActions actions;
    tuning::AutoTuningState state;
    bool onView = false;
    // Declared last because it is built from the members above and those of `ParameterSide`. The
    // lambda reads `onView` at each call, so a test turns the page "on view" by setting the flag.
    tuning::AutoTuning tuning{state, commands, set, actions, window, [this] { return onView; }};
};

TEST_F(TuningOnDevice, ARunShowsItsStatusProgressAndResultsInTheState)
{
    runToSuccess(1);
    EXPECT_TRUE(actions.gbButton_ReadConfig_Clicked) << "the run changed the controller's settings";

    // Each result with its decimals and unit, in reading order.
    const struct
    {
        // The row number is the index into both `state.results()` and `successResults()`, so the
        // rows must keep that order: the slow set, 51022 and 51023, stands before the ramp values
        // 51017 and 51018.
        std::uint16_t id;
        int decimals;
        const char* unit;
    } results[tuning::AutoTuning::kResults] = {
        {51010, 3, " \u00B0C"},   {51011, 1, " %"},         {51012, 1, " %/\u00B0C"},
        {51013, 1, " s"},         {51014, 3, " %/\u00B0C"}, {51015, 3, " s"},
        {51016, 3, " s"},         {51022, 3, " %/\u00B0C"}, {51023, 1, " s"},
        {51017, 3, " \u00B0C/s"}, {51018, 1, " \u00B0C"},   {51024, 3, ""},
    };
    const auto reported = tuning.successResults();
    ASSERT_TRUE(reported);
    for (std::size_t i = 0; i < std::size(results); ++i) {
        const float value = deviceResult(results[i].id);
        // Without this check, a result missing on the device would be compared as 0 and could
        // match an equally empty state.
        EXPECT_GT(value, 0.0f) << results[i].id;
        EXPECT_EQ(state.results()[i],
                  numfmt::formatFixed(value, results[i].decimals) + QString::fromUtf8(results[i].unit))
            << results[i].id;
        EXPECT_EQ((*reported)[i], value) << results[i].id;
    }

    // Ended, the results are read again only while someone looks at them.
    const auto resultReads = [this] { return device->requestLog().filter(QStringLiteral("?VRC742")).size(); };
    device->clearRequestLog();
    tuning.AutoTune_Run();
    EXPECT_EQ(resultReads(), 0);
    onView = true;
    tuning.AutoTune_Run();
    EXPECT_GT(resultReads(), 0);
    EXPECT_EQ(state.progress(), 100);
}

TEST_F(TuningOnDevice, TheCopyWritesWhatTheStateAsksForIntoThePendingValues)
{
    runToSuccess(0);
    const auto text = [this](std::uint16_t id) { return numfmt::formatGeneralFloat(deviceResult(id)); };
    const struct
    {
        // Each row is a choice of the three options and the text expected in every target. "keep"
        // is the mark set before the copy, so it stands for a target the copy must leave alone.
        // The slow set has no Td of its own, and the copy writes "0" there.
        bool slow, ramp, damping;
        QString kp, ti, td, coarseRamp, proximity, dampingValue;
    } cases[] = {
        {false, true, false, text(51014), text(51015), text(51016), text(51017), text(51018), "keep"},
        {true, false, true, text(51022), text(51023), "0", "keep", "keep", text(51024)},
    };
    const char* const targets[] = {"label_PAR_TEMP1_REGUL_KP",   "label_PAR_TEMP1_REGUL_TI",
                                   "label_PAR_TEMP1_REGUL_TD",   "label_PAR_TEMP1_NOM_RAMP_S2",
                                   "label_PAR_TEMP1_NOM_RAMP_T", "label_PAR_TEMP1_REGUL_D_PT1"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "slow " << c.slow << ", ramp " << c.ramp << ", damping " << c.damping);
        // The marks are renewed for each case; otherwise the ramp values copied by the first case
        // would still stand in the second, which expects "keep".
        for (const char* target : targets) {
            set.setPendingText(index(target), QStringLiteral("keep"));
        }
        actions.gbButton_WriteConfig_Clicked = false;
        state.setUseSlowPiValues(c.slow);
        state.setUseRecommendedRamp(c.ramp);
        state.setUseRecommendedDamping(c.damping);
        tuning.requests().copyValues = true;
        tuning.AutoTune_Run();
        const QString expected[] = {c.kp, c.ti, c.td, c.coarseRamp, c.proximity, c.dampingValue};
        for (std::size_t i = 0; i < std::size(targets); ++i) {
            EXPECT_EQ(pending(targets[i]), expected[i]) << targets[i];
        }
        EXPECT_TRUE(actions.gbButton_WriteConfig_Clicked);
    }
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
}

TEST_F(TuningOnDevice, TheHintFollowsTheConfigurationAsShown)
{
    // No run is needed: the cases change only the shown texts, while the device keeps the output
    // on. In the last row both settings are unsuitable, and the hint names the input selection
    // alone, so that one takes precedence.
    const struct
    {
        const char* outputEnable;
        const char* inputSelection;
        const char* hint;
    } cases[] = {
        {"Static ON", "Temperature Controller", ""},
        {"Live OFF/ON", "Temperature Controller", ""},
        {"Static OFF", "Temperature Controller", "Please set 'Output Enable' to 'Static ON'"},
        {"Static OFF", "Static Current/Voltage",
         "Please set 'Output Stage Control Input Selection' to 'Temperature Controller'"},
    };
    for (const auto& c : cases) {
        set.setShown(index("label_PAR_TEC_EN1"), QString::fromUtf8(c.outputEnable), QString());
        set.setShown(index("label_PAR_TEC1_MODE"), QString::fromUtf8(c.inputSelection), QString());
        tuning.AutoTune_Run();
        EXPECT_EQ(state.hint(), c.hint) << c.outputEnable << ", " << c.inputSelection;
    }
}

}  // namespace
