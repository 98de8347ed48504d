#include "sim/auto_tuning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "sim/device_parameters.h"

namespace soltara::sim {
namespace {

using std::chrono::milliseconds;

constexpr int kTemperatureController = 2;  ///< output stage input selection
constexpr double kMinCurrentLimit = 0.01;  ///< A: keeps the plant's gain above 0

// The dead time each thermal model assumes, as a share of the plant's time constant: a slow load
// reacts later, which lowers the ultimate frequency.
double deadTime(int model) { return PlantModel::kTimeConstant * (model == 1 ? 0.25 : 0.125); }

// The frequency at which a first-order lag with dead time turns the phase by half a turn:
// atan(w tau) + w L = pi. The left side rises with w, and at pi / L it is past pi.
double ultimateFrequency(double tau, double deadTimeSeconds)
{
    double low = 0;
    double high = std::numbers::pi / deadTimeSeconds;
    for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        if (std::atan(middle * tau) + middle * deadTimeSeconds < std::numbers::pi) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2;
}

}  // namespace

AutoTuning::AutoTuning(const AutoTuningOptions& options, ParameterStore& store, VexaTable& vexa,
                       PlantModel& plant, TimeScale timeScale, std::function<Clock::time_point()> clock)
    : store_(store), plant_(plant), timeScale_(timeScale), clock_(std::move(clock)), options_(options)
{
    constexpr Access RO = Access::ReadOnly;
    constexpr Access RW = Access::ReadWrite;
    constexpr ValueType I = ValueType::Integer;
    constexpr ValueType F = ValueType::Float;
    vexa.add(VexaRow::stored(tuning_id::kStart, 1, I, 0, 1, 0, RW, "Auto tuning start")
                 .onWrite([this](std::uint32_t raw) {
                     if (raw == 1) {
                         start();
                     }
                 }));
    vexa.add(VexaRow::stored(tuning_id::kCancel, 1, I, 0, 1, 0, RW, "Auto tuning cancel")
                 .onWrite([this](std::uint32_t raw) {
                     if (raw == 1) {
                         cancel();
                     }
                 }));
    vexa.add(VexaRow::stored(tuning_id::kModel, 1, I, 0, 1, 0, RW, "Auto tuning thermal model"));
    vexa.add(VexaRow::stored(tuning_id::kStatus, 1, I, 0, 255, 0, RO, "Auto tuning status").onRead([this] {
        return static_cast<std::uint32_t>(status());
    }));
    vexa.add(VexaRow::stored(tuning_id::kProgress, 1, F, -1000, 1000, 0, RO, "Auto tuning progress [%]")
                 .onRead([this] { return std::bit_cast<std::uint32_t>(progress()); }));
    const auto result = [&vexa](std::uint16_t id, const char* name) {
        vexa.add(VexaRow::stored(id, 1, F, 0, 1e6, 0, RO, name));
    };
    result(tuning_id::kRaw2a, "Auto tuning raw 2a [°C]");
    result(tuning_id::kRaw2d, "Auto tuning raw 2d [%]");
    result(tuning_id::kKu, "Auto tuning Ku [%/°C]");
    result(tuning_id::kTu, "Auto tuning Tu [s]");
    result(tuning_id::kFastKp, "Auto tuning fast PID Kp [%/°C]");
    result(tuning_id::kFastTi, "Auto tuning fast PID Ti [s]");
    result(tuning_id::kFastTd, "Auto tuning fast PID Td [s]");
    result(tuning_id::kCoarseRamp, "Auto tuning coarse temp ramp [°C/s]");
    result(tuning_id::kProximityWidth, "Auto tuning proximity width [°C]");
    result(tuning_id::kSlowKp, "Auto tuning slow PI Kp [%/°C]");
    result(tuning_id::kSlowTi, "Auto tuning slow PI Ti [s]");
    result(tuning_id::kDamping, "Auto tuning D part damping PT1 [..]");
}

bool AutoTuning::isValid(const AutoTuningOptions& options)
{
    return options.rampMs >= 0 && options.prepareMs >= 0 && options.acquireMs >= 0;
}

AutoTuning::Results AutoTuning::resultsFor(int model, double currentLimit)
{
    // The plant as a first-order lag with dead time: °C per % of the control variable at steady
    // state, its time constant, and the model's dead time.
    const double gain = PlantModel::kSinkToObjectGain * std::max(currentLimit, kMinCurrentLimit) / 100.0;
    const double tau = PlantModel::kTimeConstant;
    const double dead = deadTime(model);
    const double w = ultimateFrequency(tau, dead);

    Results r;
    r.ku = std::hypot(1.0, w * tau) / gain;
    r.tu = 2 * std::numbers::pi / w;
    // A relay of amplitude d makes the loop swing by a = 4 d / (pi Ku) around the target.
    r.raw2d = 2 * kRelayAmplitude;
    r.raw2a = 2 * 4 * kRelayAmplitude / (std::numbers::pi * r.ku);
    // Ziegler-Nichols for the fast PID, Tyreus-Luyben (gentler, slower integral) for the slow PI.
    r.fastKp = 0.6 * r.ku;
    r.fastTi = 0.5 * r.tu;
    r.fastTd = 0.125 * r.tu;
    r.slowKp = r.ku / 3.2;
    r.slowTi = 2.2 * r.tu;
    // Half the slope full output gives at first, so that the controller keeps some headroom; the
    // proximity width is what that ramp covers in half an ultimate period.
    r.coarseRamp = 0.5 * 100.0 * gain / tau;
    r.proximityWidth = r.coarseRamp * r.tu / 2;
    // The later the plant reacts, the more its D part needs smoothing.
    r.damping = dead / (dead + tau);
    return r;
}

void AutoTuning::start()
{
    std::lock_guard lock(mutex_);
    ++starts_;
    settle(clock_());
    if (running()) {
        return;
    }
    if (!controllerRuns()) {
        fail();
        return;
    }
    model_ = static_cast<int>(store_.value(vexaKey(tuning_id::kModel)));
    status_ = tuning_status::kRamping;
    progress_ = 0;
    startedAt_ = clock_();
    publish(Results{});
    settle(startedAt_);  // phases of no time pass at once
}

void AutoTuning::cancel()
{
    std::lock_guard lock(mutex_);
    status_ = tuning_status::kIdle;
    progress_ = 0;
}

void AutoTuning::tick()
{
    std::lock_guard lock(mutex_);
    settle(clock_());
    if (running() && !controllerRuns()) {
        fail();
    }
}

int AutoTuning::status()
{
    std::lock_guard lock(mutex_);
    settle(clock_());
    return forcedStatus_.value_or(status_);
}

float AutoTuning::progress()
{
    std::lock_guard lock(mutex_);
    settle(clock_());
    return forcedProgress_.value_or(progress_);
}

int AutoTuning::model() const
{
    std::lock_guard lock(mutex_);
    return model_.value_or(static_cast<int>(store_.value(vexaKey(tuning_id::kModel))));
}

int AutoTuning::starts() const
{
    std::lock_guard lock(mutex_);
    return starts_;
}

void AutoTuning::forceStatus(std::optional<int> value)
{
    std::lock_guard lock(mutex_);
    forcedStatus_ = value;
}

void AutoTuning::forceProgress(std::optional<float> value)
{
    std::lock_guard lock(mutex_);
    forcedProgress_ = value;
}

void AutoTuning::settle(Clock::time_point now)
{
    if (!running()) {
        return;
    }
    const auto ramp = timeScale_.real(milliseconds(options_.rampMs));
    const auto prepare = ramp + timeScale_.real(milliseconds(options_.prepareMs));
    const auto total = prepare + timeScale_.real(milliseconds(options_.acquireMs));
    const auto elapsed = now - startedAt_;
    if (elapsed >= total) {
        status_ = tuning_status::kSuccess;
        progress_ = 100;
        publish(resultsFor(model_.value_or(0), store_.value(serviceKey(pid::kCurrentLimit))));
        return;
    }
    status_ = elapsed < ramp      ? tuning_status::kRamping
              : elapsed < prepare ? tuning_status::kPreparing
                                  : tuning_status::kAcquiring;
    // Never back: a clock read before the start still shows 0.
    const double share = total.count() > 0
                             ? std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(total)
                             : 0.0;
    progress_ = std::max(progress_, static_cast<float>(100.0 * std::clamp(share, 0.0, 1.0)));
}

bool AutoTuning::controllerRuns() const
{
    return plant_.outputEnabled() &&
           static_cast<int>(store_.value(serviceKey(pid::kOutputMode))) == kTemperatureController;
}

void AutoTuning::fail()
{
    status_ = tuning_status::kError;
    progress_ = 0;
    store_.setValue(serviceKey(pid::kErrorNumber), kNotPossibleError);
    store_.setValue(serviceKey(pid::kErrorInstance), 1);
    store_.setValue(serviceKey(pid::kErrorParameter), tuning_id::kStart);
}

void AutoTuning::publish(const Results& results)
{
    const auto set = [this](std::uint16_t id, double value) { store_.setValue(vexaKey(id), value); };
    set(tuning_id::kRaw2a, results.raw2a);
    set(tuning_id::kRaw2d, results.raw2d);
    set(tuning_id::kKu, results.ku);
    set(tuning_id::kTu, results.tu);
    set(tuning_id::kFastKp, results.fastKp);
    set(tuning_id::kFastTi, results.fastTi);
    set(tuning_id::kFastTd, results.fastTd);
    set(tuning_id::kCoarseRamp, results.coarseRamp);
    set(tuning_id::kProximityWidth, results.proximityWidth);
    set(tuning_id::kSlowKp, results.slowKp);
    set(tuning_id::kSlowTi, results.slowTi);
    set(tuning_id::kDamping, results.damping);
}

bool AutoTuning::running() const
{
    return status_ == tuning_status::kRamping || status_ == tuning_status::kPreparing ||
           status_ == tuning_status::kAcquiring;
}

}  // namespace soltara::sim
