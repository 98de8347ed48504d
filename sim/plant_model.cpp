/*
 * Advances a thermal and laser simulation whose inputs and results are parameters in the store.
 * step() cuts the time into short substeps; each moves the ramp, works out a current from the
 * regulator or the set current, limits it, moves the temperature and stores the results. Inputs
 * are read afresh in each substep, so a changed setting takes hold without a call here. mutex_
 * guards the model's own state, while the store locks itself for each access.
 */
#include "sim/plant_model.h"

#include <algorithm>
#include <cmath>

#include "sim/device_parameters.h"

namespace soltara::sim {
namespace {

constexpr double kMaxSubstep = 0.05;
constexpr double kNtcBeta = 3988.0;
constexpr double kKelvin = 273.15;
constexpr double kAdcFullScale = 8388607.0;
constexpr double kAdcReference = 2.048;
constexpr double kLaserAmpsAtFullPower = 1.2;
constexpr double kLaserVoltage = 4.0;

}  // namespace

// The ramp starts at the stored object temperature, so the first target is approached from there.
// The sensor values are filled in at once to match it before the first step.
PlantModel::PlantModel(ParameterStore& store, TimeScale timeScale)
    : store_(store),
      timeScale_(timeScale),
      temperature_(store.value(serviceKey(pid::kObjectTemperature))),
      rampNominal_(temperature_)
{
    updateSensor();
}

bool PlantModel::outputEnabled() const
{
    const int enable = static_cast<int>(store_.value(serviceKey(pid::kOutputEnable)));
    // "Static ON" and "HW Enable" (the enable pin is taken as wired high); "Live OFF/ON" waits
    // for a live command this device never gets.
    return store_.value(serviceKey(pid::kErrorNumber)) == 0 && (enable == 1 || enable == 3);
}

bool PlantModel::laserOn() const
{
    if (store_.value(serviceKey(pid::kErrorNumber)) != 0 || store_.value(serviceKey(pid::kLaserMode)) != 1) {
        return false;
    }
    for (std::uint8_t channel = 1; channel <= 3; ++channel) {
        if (store_.value(serviceKey(pid::kLaserDigitalEnable, channel)) == 1) {
            return true;
        }
    }
    return false;
}

void PlantModel::step(double seconds)
{
    std::lock_guard lock(mutex_);
    // A step of 0.12 s runs as 0.05, 0.05 and 0.02, which keeps the integration stable for long
    // steps. dt is above 0 in each pass, as the derivative divides by it; a time of 0 or less only
    // refreshes the sensor.
    while (seconds > 0) {
        const double dt = std::min(seconds, kMaxSubstep);
        substep(dt);
        seconds -= dt;
    }
    updateSensor();
}

void PlantModel::substep(double dt)
{
    const auto get = [this](std::uint32_t id) { return store_.value(serviceKey(id)); };
    const double sink = get(pid::kFixedTemperature);
    const double target = get(pid::kTargetTemperature);
    const double currentLimit = get(pid::kCurrentLimit);
    const double voltageLimit = get(pid::kVoltageLimit);
    const bool heatingPolarity = get(pid::kPeltierPolarity) == 1;

    const double ramp = get(pid::kCoarseRamp);
    // The nominal value moves by at most ramp * dt, so 2 degrees per second gives 0.1 in a full
    // substep. The last piece is set exactly to avoid swinging around the target; a ramp of 0 or
    // less jumps.
    if (ramp <= 0 || std::abs(target - rampNominal_) <= ramp * dt) {
        rampNominal_ = target;
    } else {
        rampNominal_ += std::copysign(ramp * dt, target - rampNominal_);
    }

    double heatCurrent = 0;  // positive heats the object
    double controlVariable = 0;
    const bool enabled = outputEnabled();
    const int mode = static_cast<int>(get(pid::kOutputMode));
    if (enabled && mode == 2) {
        const double measured = temperature_ * get(pid::kTemperatureGain) + get(pid::kTemperatureOffset);
        const double error = rampNominal_ - measured;
        const double ti = get(pid::kTi);
        const double derivative = (error - previousError_) / dt;
        previousError_ = error;
        const double integralBefore = integral_;
        if (ti > 0) {
            integral_ += error * dt / ti;
        }
        const double kp = get(pid::kKp);
        const double lower = get(pid::kPidLowerLimit);
        const double upper = get(pid::kPidUpperLimit);
        const double unclamped = kp * (error + integral_ + get(pid::kTd) * derivative);
        // std::clamp needs its lower bound not above the upper one. When the limits are set
        // crosswise, min() makes both equal to the upper limit.
        controlVariable = std::clamp(unclamped, std::min(lower, upper), upper);
        if (controlVariable != unclamped) {
            integral_ = integralBefore;  // no wind-up while the output is in its limits
        }
        // The control variable is a percentage of the current limit: 50 with a limit of 4 A gives
        // 2 A.
        heatCurrent = controlVariable / 100.0 * currentLimit;
    } else if (enabled) {
        const double set = std::clamp(get(pid::kSetCurrent), -currentLimit, currentLimit);
        // heatCurrent is positive when it heats, the set current follows the output's sign. The
        // conversion further down turns it back, so the output carries the current as set.
        heatCurrent = heatingPolarity ? set : -set;
        integral_ = 0;
    } else {
        integral_ = 0;
        previousError_ = 0;
    }

    double outputCurrent = heatingPolarity ? heatCurrent : -heatCurrent;
    double outputVoltage = outputCurrent * kPeltierResistance;
    if (std::abs(outputVoltage) > voltageLimit) {
        // Cutting the voltage also lowers the current and the heat that follow from it; otherwise
        // the object would be heated by a current the output does not deliver.
        outputVoltage = std::copysign(voltageLimit, outputVoltage);
        outputCurrent = outputVoltage / kPeltierResistance;
        heatCurrent = heatingPolarity ? outputCurrent : -outputCurrent;
    }

    // A first-order step towards sink plus kSinkToObjectGain * heatCurrent. Without current the
    // object drifts back to the sink temperature. The explicit form needs dt to stay small against
    // kTimeConstant.
    temperature_ += (kSinkToObjectGain * heatCurrent - (temperature_ - sink)) / kTimeConstant * dt;

    const double measured = temperature_ * get(pid::kTemperatureGain) + get(pid::kTemperatureOffset);
    const bool regulating = enabled && mode == 2;
    int stability = 0;
    if (regulating) {
        // Judged against the final target, not the ramp's nominal value, and any substep outside
        // the band starts the time again.
        if (std::abs(measured - target) <= get(pid::kStabilityDeviation)) {
            stableFor_ += dt;
        } else {
            stableFor_ = 0;
        }
        stability = stableFor_ >= get(pid::kStabilityMinTime) ? 2 : 1;
    } else {
        stableFor_ = 0;
    }

    const auto set = [this](std::uint32_t id, double value) { store_.setValue(serviceKey(id), value); };
    set(pid::kObjectTemperature, measured);
    set(pid::kObjectSensorTemperature, temperature_);
    set(pid::kTargetObjectTemperature, target);
    set(pid::kRampNominalTemperature, rampNominal_);
    set(pid::kControlVariable, controlVariable);
    set(pid::kActualCurrent, outputCurrent);
    set(pid::kModelCurrent, outputCurrent);
    set(pid::kActualVoltage, outputVoltage);
    set(pid::kOutputCurrentSum, outputCurrent);
    set(pid::kDebugU1A, 12.0 + outputVoltage / 2);
    set(pid::kDebugI1A, outputCurrent);
    set(pid::kDebugU1B, 12.0 - outputVoltage / 2);
    set(pid::kDeviceTemperature, sink + 5.0 + 0.5 * std::abs(outputCurrent * outputVoltage));
    set(pid::kStabilityState, stability);
    set(pid::kControlPeriod, 1.0 / controlRateHz(static_cast<int>(get(pid::kControlSpeed)),
                                                 static_cast<std::uint32_t>(get(pid::kDeviceTypeService))));

    updateLaser(dt);

    flashBusy_ = std::max(0.0, flashBusy_ - dt);
    set(pid::kFlashStatus, flashBusy_ > 0 ? 1 : 0);
}

void PlantModel::updateLaser(double dt)
{
    const bool on = laserOn();
    double current = 0;
    if (on) {
        for (std::uint8_t channel = 1; channel <= 3; ++channel) {
            if (store_.value(serviceKey(pid::kLaserDigitalEnable, channel)) == 1) {
                current += store_.value(serviceKey(pid::kLaserPowerPercent, channel)) / 100.0 *
                           kLaserAmpsAtFullPower;
            }
        }
        const double limit = store_.value(serviceKey(pid::kLaserPowerLimit));
        // Limits the summed current so that the power stays within the limit: two channels at 50 %
        // ask for 1.2 A, but a limit of 2.4 W at 4 V allows 0.6 A.
        current = std::min(current, limit / kLaserVoltage);
        laserSeconds_ += dt;
    }
    store_.setValue(serviceKey(pid::kLaserEnableStatus), on ? 1 : 0);
    store_.setValue(serviceKey(pid::kLaserCurrent), current);
    store_.setValue(serviceKey(pid::kLaserPower), current * kLaserVoltage);
    store_.setValue(serviceKey(pid::kHourMeter), laserSeconds_ / 3600.0);
    // The whole seconds are split at 1000: 3723 s are stored as count 723 and snakes 3.
    const auto wholeSeconds = static_cast<long long>(laserSeconds_);
    store_.setValue(serviceKey(pid::kHourMeterCount), static_cast<double>(wholeSeconds % 1000));
    store_.setValue(serviceKey(pid::kHourMeterSnakes), static_cast<double>(wholeSeconds / 1000));
}

void PlantModel::updateSensor()
{
    const double kelvin = temperature_ + kKelvin;
    const double r25 = 10000.0;
    // The resistance is 10000 at 25 degrees and falls as the temperature rises. With an equal
    // series resistance the fraction is 0.5, which gives a raw value of 4194304 and 1.024 V. The
    // uncalibrated temperature_ is used, as gain and offset apply to the measured value.
    const double resistance = r25 * std::exp(kNtcBeta * (1.0 / kelvin - 1.0 / (25.0 + kKelvin)));
    const double rs = std::max(1.0, store_.value(serviceKey(pid::kSensorRs)));
    const double fraction = resistance / (resistance + rs);
    store_.setValue(serviceKey(pid::kObjectResistance), resistance);
    store_.setValue(serviceKey(pid::kObjectAdcRaw), std::round(fraction * kAdcFullScale));
    store_.setValue(serviceKey(pid::kObjectVoltage), fraction * kAdcReference);
}

void PlantModel::runSelfCheck()
{
    std::lock_guard lock(mutex_);
    ++selfChecks_;
    // Results vary a little from check to check, like a real measurement.
    store_.setValue(serviceKey(pid::kSelfCheckAvdd), 3.3 + 0.001 * (selfChecks_ % 5));
    store_.setValue(serviceKey(pid::kSelfCheckIrs), 50e-6 * (1.0 + 0.002 * (selfChecks_ % 7)));
    store_.setValue(serviceKey(pid::kSelfCheckVref), 2.048 - 0.0005 * (selfChecks_ % 3));
    // Cleared last, so a reader that sees the trigger at 0 finds the new results in place.
    store_.setValue(serviceKey(pid::kSelfCheckTrigger), 0);
}

void PlantModel::noteSettingWritten()
{
    std::lock_guard lock(mutex_);
    if (store_.value(serviceKey(pid::kFlashSaveOff)) == 0) {
        // A further write restarts the busy time instead of adding to it. The status is set here
        // at once, so it does not wait for the next substep, which counts the time down and clears
        // it.
        flashBusy_ = timeScale_.realSeconds(kFlashBusySeconds);
        store_.setValue(serviceKey(pid::kFlashStatus), 1);
    }
}

}  // namespace soltara::sim
