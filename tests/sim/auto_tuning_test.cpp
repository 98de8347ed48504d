// The auto tuning on a device clock the test moves by hand: its phases, its refusals, a cancel,
// the results and the forced values the program's tests use.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "sim/auto_tuning.h"
#include "sim/device_parameters.h"
#include "sim/plant_model.h"
#include "sim/vexa_table.h"

using namespace soltara::sim;
using std::chrono::milliseconds;

namespace {

constexpr std::uint16_t kResultIds[] = {
    tuning_id::kRaw2a,          tuning_id::kRaw2d,  tuning_id::kKu,     tuning_id::kTu,
    tuning_id::kFastKp,         tuning_id::kFastTi, tuning_id::kFastTd, tuning_id::kCoarseRamp,
    tuning_id::kProximityWidth, tuning_id::kSlowKp, tuning_id::kSlowTi, tuning_id::kDamping};

// Device times of the phases; the device runs at half time, so the real ones are half of these.
constexpr AutoTuningOptions kPhases{1000, 500, 2000};
constexpr double kTimeScale = 0.5;

class AutoTuningTest : public ::testing::Test
{
protected:
    AutoTuningTest()
        : store(deviceParameterDefinitions(DeviceIdentity{})),
          plant(store),
          vexa(store),
          tuning(kPhases, store, vexa, plant, TimeScale(kTimeScale), [this] { return now; })
    {
        store.setValue(serviceKey(pid::kOutputEnable), 1);  // "Static ON"; the input is the controller
    }

    void write(std::uint16_t id, std::uint32_t value)
    {
        ASSERT_EQ(vexa.write(id, 1, value), WriteResult::Ok);
    }
    std::uint32_t raw(std::uint16_t id) { return vexa.read(id, 1).value_or(0xDEADBEEF); }
    int status() { return static_cast<int>(raw(tuning_id::kStatus)); }
    float readFloat(std::uint16_t id) { return std::bit_cast<float>(raw(id)); }
    float progress() { return readFloat(tuning_id::kProgress); }
    double error() { return store.value(serviceKey(pid::kErrorNumber)); }

    void start(int model)
    {
        write(tuning_id::kModel, static_cast<std::uint32_t>(model));
        write(tuning_id::kStart, 1);
    }
    /// Real time passes (device time twice as much) and the device thread catches up.
    void pass(int realMs)
    {
        now += milliseconds(realMs);
        tuning.tick();
    }
    /// A whole run of `model`, then each result.
    std::vector<float> resultsOf(int model)
    {
        start(model);
        pass(2000);
        EXPECT_EQ(status(), tuning_status::kSuccess);
        std::vector<float> results;
        for (std::uint16_t id : kResultIds) {
            results.push_back(readFloat(id));
        }
        return results;
    }

    AutoTuning::Clock::time_point now = AutoTuning::Clock::time_point{} + std::chrono::hours(1);
    ParameterStore store;
    PlantModel plant;
    VexaTable vexa;
    AutoTuning tuning;
};

}  // namespace

TEST_F(AutoTuningTest, RampsPreparesAcquiresAndSucceedsWithRisingProgress)
{
    EXPECT_EQ(status(), tuning_status::kIdle);
    EXPECT_EQ(progress(), 0.0f);
    start(0);
    EXPECT_EQ(tuning.model(), 0);

    // Real phase ends at 500, 750 and 1750 ms; checked just before and at each.
    struct Point
    {
        int atMs;
        int status;
    };
    const Point points[] = {{0, 1},    {499, 1},  {500, 2},  {749, 2}, {750, 3},
                            {1200, 3}, {1749, 3}, {1750, 4}, {3000, 4}};
    int elapsed = 0;
    float last = -1;
    for (const Point& point : points) {
        pass(point.atMs - elapsed);
        elapsed = point.atMs;
        EXPECT_EQ(status(), point.status) << "at " << point.atMs << " ms";
        const float percent = progress();
        EXPECT_GE(percent, last) << "at " << point.atMs << " ms";
        last = percent;
        if (point.status != tuning_status::kSuccess) {
            EXPECT_LT(percent, 100.0f) << "at " << point.atMs << " ms";
            EXPECT_EQ(readFloat(tuning_id::kKu), 0.0f) << "no results before success";
        } else {
            EXPECT_EQ(percent, 100.0f);
            EXPECT_GT(readFloat(tuning_id::kKu), 0.0f);
        }
    }
    EXPECT_EQ(error(), 0);

    // A start while running is passed over; a start after success begins again with no results.
    start(1);
    EXPECT_EQ(status(), tuning_status::kRamping);
    EXPECT_EQ(readFloat(tuning_id::kKu), 0.0f);
    pass(600);
    start(1);
    EXPECT_EQ(status(), tuning_status::kPreparing) << "not restarted";
    EXPECT_EQ(tuning.starts(), 3);
    EXPECT_EQ(tuning.model(), 1);
}

TEST_F(AutoTuningTest, RefusesUnlessTheTemperatureControllerDrivesTheOutput)
{
    struct Case
    {
        int outputEnable;    ///< 0 Static OFF, 1 Static ON, 2 Live OFF/ON, 3 HW Enable
        int inputSelection;  ///< 2 is the temperature controller
    };
    for (const Case c : {Case{0, 2}, Case{2, 2}, Case{1, 0}, Case{3, 1}}) {
        SCOPED_TRACE(::testing::Message() << "enable " << c.outputEnable << ", input " << c.inputSelection);
        store.setValue(serviceKey(pid::kErrorNumber), 0);
        store.setValue(serviceKey(pid::kOutputEnable), c.outputEnable);
        store.setValue(serviceKey(pid::kOutputMode), c.inputSelection);
        start(0);
        EXPECT_EQ(status(), tuning_status::kError);
        EXPECT_EQ(progress(), 0.0f);
        EXPECT_EQ(error(), AutoTuning::kNotPossibleError);
        EXPECT_EQ(store.value(serviceKey(pid::kErrorInstance)), 1);
        EXPECT_EQ(store.value(serviceKey(pid::kErrorParameter)), tuning_id::kStart);
        pass(5000);
        EXPECT_EQ(status(), tuning_status::kError) << "stays until the next start or a cancel";
    }
    EXPECT_EQ(tuning.starts(), 4);

    // The controller stopped in the middle of a run ends it the same way.
    store.setValue(serviceKey(pid::kErrorNumber), 0);
    store.setValue(serviceKey(pid::kOutputEnable), 1);
    store.setValue(serviceKey(pid::kOutputMode), 2);
    start(0);
    pass(600);
    ASSERT_EQ(status(), tuning_status::kPreparing);
    store.setValue(serviceKey(pid::kOutputEnable), 0);
    pass(10);
    EXPECT_EQ(status(), tuning_status::kError);
    EXPECT_EQ(error(), AutoTuning::kNotPossibleError);
}

TEST_F(AutoTuningTest, CancelGoesBackToIdle)
{
    start(0);
    pass(900);
    ASSERT_EQ(status(), tuning_status::kAcquiring);
    ASSERT_GT(progress(), 0.0f);
    write(tuning_id::kCancel, 1);
    EXPECT_EQ(status(), tuning_status::kIdle);
    EXPECT_EQ(progress(), 0.0f);
    pass(5000);
    EXPECT_EQ(status(), tuning_status::kIdle) << "no run goes on underneath";
    EXPECT_EQ(readFloat(tuning_id::kKu), 0.0f);

    // A cancel after a refusal clears the error status too.
    store.setValue(serviceKey(pid::kOutputEnable), 0);
    start(0);
    ASSERT_EQ(status(), tuning_status::kError);
    write(tuning_id::kCancel, 1);
    EXPECT_EQ(status(), tuning_status::kIdle);
}

TEST_F(AutoTuningTest, ResultsFollowTheModelAndThePlant)
{
    const std::vector<float> fast = resultsOf(0);
    const std::vector<float> slow = resultsOf(1);
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "VexaCom " << kResultIds[i]);
        EXPECT_TRUE(std::isfinite(fast[i]) && fast[i] > 0) << fast[i];
        EXPECT_TRUE(std::isfinite(slow[i]) && slow[i] > 0) << slow[i];
    }
    const auto at = [](const std::vector<float>& results, std::uint16_t id) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (kResultIds[i] == id) {
                return results[i];
            }
        }
        return -1.0f;
    };
    EXPECT_GT(at(slow, tuning_id::kTu), at(fast, tuning_id::kTu)) << "a slow load oscillates slower";
    EXPECT_LT(at(slow, tuning_id::kKu), at(fast, tuning_id::kKu));
    EXPECT_LT(at(slow, tuning_id::kFastKp), at(fast, tuning_id::kFastKp));
    EXPECT_LT(at(slow, tuning_id::kSlowKp), at(slow, tuning_id::kFastKp)) << "the slow PI is the gentler";
    EXPECT_GT(at(slow, tuning_id::kSlowTi), at(slow, tuning_id::kFastTi));
    EXPECT_LE(at(slow, tuning_id::kDamping), 1.0f);

    // Twice the current gives the plant twice the gain per %: half the ultimate gain, same period.
    const double limit = store.value(serviceKey(pid::kCurrentLimit));
    store.setValue(serviceKey(pid::kCurrentLimit), 2 * limit);
    const std::vector<float> strong = resultsOf(0);
    EXPECT_NEAR(at(strong, tuning_id::kKu), at(fast, tuning_id::kKu) / 2, 1e-3 * at(fast, tuning_id::kKu));
    EXPECT_FLOAT_EQ(at(strong, tuning_id::kTu), at(fast, tuning_id::kTu));
}

TEST_F(AutoTuningTest, ForcedValuesReadAsGivenUntilReleased)
{
    start(0);
    tuning.forceStatus(10);
    EXPECT_EQ(status(), 10);
    tuning.forceStatus(7);  // one the program has no text for
    EXPECT_EQ(status(), 7);
    for (const float forced : {100.7f, -3.2f, 42.9f}) {
        tuning.forceProgress(forced);
        EXPECT_EQ(raw(tuning_id::kProgress), std::bit_cast<std::uint32_t>(forced));
    }

    pass(2000);  // the run went on underneath
    tuning.forceStatus(std::nullopt);
    tuning.forceProgress(std::nullopt);
    EXPECT_EQ(status(), tuning_status::kSuccess);
    EXPECT_EQ(progress(), 100.0f);
}
