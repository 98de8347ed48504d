#pragma once

#include <mutex>

#include "sim/parameter_store.h"
#include "sim/time_scale.h"

namespace soltara::sim {

/// The physics behind the measured values: one Peltier element between the object and a heat sink
/// at the fixed sink temperature, driven by the device's own controller settings, and the laser
/// driver's supplies. Good enough to look alive and to settle where a real device would; not a
/// thermal simulation. Thread-safe: the device thread steps it, a test may fast-forward it.
class PlantModel
{
public:
    /// The time scale shortens the device's own delays (the flash save), not the physics.
    explicit PlantModel(ParameterStore& store, TimeScale timeScale = TimeScale());

    /// Advances the model by the given time and writes the measured values to the store.
    void step(double seconds);
    /// Runs the measurement chip's self check: refreshes its results, clears the trigger.
    void runSelfCheck();
    /// A setting was written over the link: the flash is busy saving it for a moment.
    void noteSettingWritten();

    bool outputEnabled() const;
    bool laserOn() const;

    static constexpr double kSinkToObjectGain = 10.0;  ///< °C of lift per ampere, at steady state
    static constexpr double kTimeConstant = 8.0;       ///< s
    static constexpr double kPeltierResistance = 1.5;  ///< Ω
    static constexpr double kFlashBusySeconds = 0.2;   ///< at time scale 1

private:
    void substep(double dt);
    void updateLaser(double dt);
    void updateSensor();

    ParameterStore& store_;
    const TimeScale timeScale_;
    mutable std::mutex mutex_;
    double temperature_;
    double rampNominal_;
    double integral_ = 0;
    double previousError_ = 0;
    double stableFor_ = 0;
    double laserSeconds_ = 0;
    double flashBusy_ = 0;
    int selfChecks_ = 0;
};

}  // namespace soltara::sim
