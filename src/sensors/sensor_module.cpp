#include "sensors/sensor_module.h"

namespace soltara::sensors {

SensorModule::SensorModule(const feature::ModuleContext& context)
    : expert(context.controls, context.parameters, context.notifier)
{}

void SensorModule::install(feature::ServiceTasks&, feature::StartupHooks& hooks)
{
    hooks.ExpObjectRCurrent_Run = [this] { expert.ExpObjectRCurrent_Run(); };
}

}  // namespace soltara::sensors
