#pragma once

#include <QStringList>

#include "feature/feature_module.h"
#include "feature/sub_commands.h"
#include "sensors/adc_variant.h"
#include "sensors/sensor_defaults.h"
#include "sensors/sensor_defaults_state.h"
#include "sensors/sensor_view.h"

namespace soltara::sensors {

/// The expert temperature measurement: the converter variant of a new connection, the excitation
/// choices that depend on it, the sensors' default settings and the remote command
/// "Temp ADC Calibration".
class SensorModule : public feature::FeatureModule
{
public:
    static constexpr char kLoadDefaults[] = "Load Hardware depending Default Settings";

    explicit SensorModule(const feature::ModuleContext& context);

    void install(feature::Steps& steps) override;

    void TCPIF_TempADCClibration(const QStringList& fields);

    ExpertMeasurement& expertMeasurement() { return expert; }
    SensorDefaults& sensorDefaults() { return defaults; }
    const SensorDefaultsState& sensorDefaultsState() const { return defaultsState; }

private:
    void remoteLoadDefaults(const QStringList& fields);

    feature::ModuleContext context;
    feature::SubCommands remote;
    ExpertMeasurement expert;
    SensorDefaultsState defaultsState;
    SensorDefaults defaults;
    SensorView view;
};

}  // namespace soltara::sensors
