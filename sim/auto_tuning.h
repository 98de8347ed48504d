#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "sim/auto_tuning_options.h"
#include "sim/parameter_store.h"
#include "sim/plant_model.h"
#include "sim/time_scale.h"
#include "sim/vexa_table.h"

namespace soltara::sim {

/// What the tuning status (VexaCom 51020) reads. A real device may show other values too.
namespace tuning_status {
constexpr int kIdle = 0;
constexpr int kRamping = 1;
constexpr int kPreparing = 2;
constexpr int kAcquiring = 3;
constexpr int kSuccess = 4;
constexpr int kError = 10;
}  // namespace tuning_status

/// The VexaCom ids of the auto tuning, all instance 1.
namespace tuning_id {
constexpr std::uint16_t kStart = 51000;
constexpr std::uint16_t kCancel = 51001;
constexpr std::uint16_t kModel = 51002;  ///< 0 "Fast Model", 1 "Slow Model"
constexpr std::uint16_t kRaw2a = 51010;
constexpr std::uint16_t kRaw2d = 51011;
constexpr std::uint16_t kKu = 51012;
constexpr std::uint16_t kTu = 51013;
constexpr std::uint16_t kFastKp = 51014;
constexpr std::uint16_t kFastTi = 51015;
constexpr std::uint16_t kFastTd = 51016;
constexpr std::uint16_t kCoarseRamp = 51017;
constexpr std::uint16_t kProximityWidth = 51018;
constexpr std::uint16_t kStatus = 51020;
constexpr std::uint16_t kProgress = 51021;
constexpr std::uint16_t kSlowKp = 51022;
constexpr std::uint16_t kSlowTi = 51023;
constexpr std::uint16_t kDamping = 51024;
}  // namespace tuning_id

/// CH1's auto tuning: a relay test of the temperature loop run as three timed phases, with results
/// worked out from the plant model. Needs the output on and the temperature controller as the output
/// stage's input; without them the start fails with status 10 and device error kNotPossibleError.
/// The controller keeps regulating during the run, so the plant moves to the target temperature on
/// its own while the status reads 1; the tuning leaves the plant alone. A start clears the previous
/// run's results: they read 0 until the status reaches 4. Phase times are device time, shortened
/// by the time scale. Thread-safe.
class AutoTuning
{
public:
    using Clock = std::chrono::steady_clock;

    /// "The temperature controller is in its limitation or is not running."
    static constexpr int kNotPossibleError = 173;
    /// The relay's output swing either side of its centre, in % of the control variable.
    static constexpr double kRelayAmplitude = 10.0;

    /// Adds the tuning's rows to `vexa`. `options` must be valid (see isValid).
    AutoTuning(const AutoTuningOptions& options, ParameterStore& store, VexaTable& vexa, PlantModel& plant,
               TimeScale timeScale = TimeScale(), std::function<Clock::time_point()> clock = Clock::now);

    static bool isValid(const AutoTuningOptions& options);

    /// What 51000 = 1 does: refused unless the controller runs; ignored while a run is on.
    void start();
    /// What 51001 = 1 does: back to idle, progress 0.
    void cancel();
    /// Carries the run forward to now; a run whose controller stopped ends in status 10. The device
    /// thread calls it often; reads catch up by themselves.
    void tick();

    /// Status and progress as 51020 and 51021 read them, forced values included; the run catches
    /// up first.
    int status();
    float progress();
    /// The thermal model the last start took; before any start, what 51002 holds.
    int model() const;
    /// 51000 = 1 writes taken, refused ones included.
    int starts() const;
    /// Makes 51020 (51021) read `value` until given nothing; the run goes on underneath.
    void forceStatus(std::optional<int> value);
    void forceProgress(std::optional<float> value);

    /// Results of a relay test of the plant, for `model` (0 fast, 1 slow).
    struct Results
    {
        double raw2a = 0;  ///< peak-to-peak temperature swing, °C
        double raw2d = 0;  ///< peak-to-peak relay swing, %
        double ku = 0;     ///< ultimate gain, %/°C
        double tu = 0;     ///< ultimate period, s
        double fastKp = 0;
        double fastTi = 0;
        double fastTd = 0;
        double coarseRamp = 0;      ///< °C/s
        double proximityWidth = 0;  ///< °C
        double slowKp = 0;
        double slowTi = 0;
        double damping = 0;  ///< PT1 of the D part, 0-1
    };
    /// `currentLimit` in A sets the plant's gain per % of the control variable.
    static Results resultsFor(int model, double currentLimit);

private:
    /// Moves the run's phase on to `now`; caller holds the mutex.
    void settle(Clock::time_point now);
    bool controllerRuns() const;
    /// Status 10 with the device error; caller holds the mutex.
    void fail();
    void publish(const Results& results);
    bool running() const;

    mutable std::mutex mutex_;
    ParameterStore& store_;
    PlantModel& plant_;
    const TimeScale timeScale_;
    const std::function<Clock::time_point()> clock_;
    const AutoTuningOptions options_;

    int status_ = tuning_status::kIdle;
    float progress_ = 0;
    Clock::time_point startedAt_;
    std::optional<int> model_;
    int starts_ = 0;
    std::optional<int> forcedStatus_;
    std::optional<float> forcedProgress_;
};

}  // namespace soltara::sim
