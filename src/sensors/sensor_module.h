#pragma once

#include "feature/feature_module.h"
#include "sensors/adc_variant.h"

namespace soltara::sensors {

/// The expert temperature measurement: the converter variant of a new connection and the
/// excitation choices that depend on it.
class SensorModule : public feature::FeatureModule
{
public:
    explicit SensorModule(const feature::ModuleContext& context);

    void install(feature::ServiceTasks& tasks, feature::StartupHooks& hooks) override;

    ExpertMeasurement& expertMeasurement() { return expert; }

private:
    ExpertMeasurement expert;
};

}  // namespace soltara::sensors
