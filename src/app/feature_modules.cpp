/*
 * Creates the program's feature modules and returns them in one list that owns them. Each gets the
 * shared context, and some also a part of a module created earlier, so the creation order follows
 * these dependencies. The list keeps the same order for the callers that install and release the
 * modules.
 */
#include "app/feature_modules.h"

#include "charts/chart_module.h"
#include "config/configuration_module.h"
#include "feature/parameter_module.h"
#include "firmware/firmware_module.h"
#include "lut/lookup_table_module.h"
#include "monitor/monitor_history_module.h"
#include "monitor/recorder_module.h"
#include "sensors/sensor_module.h"
#include "tuning/auto_tuning_module.h"

namespace soltara {

FeatureModules buildFeatureModules(feature::ModuleContext& context, params::LimitCache& limits)
{
    auto parameterModule = std::make_unique<feature::ParameterModule>(context, limits);
    auto sensorModule = std::make_unique<sensors::SensorModule>(context);
    auto configurationModule =
        std::make_unique<config::ConfigurationModule>(context, parameterModule->walks());
    // The update keeps a copy of the configuration before it changes the firmware.
    auto firmwareModule = std::make_unique<firmware::FirmwareModule>(
        context, [copy = configurationModule.get()](const QString& path, QString* error) {
            // The raw pointer stays valid when the unique_ptr moves into the list, since the
            // module itself does not move. The firmware module stands behind the configuration
            // module, so releasing from the back ends this callback before its target.
            return copy->exportCopyTo(path, error);
        });
    auto lookupTableModule = std::make_unique<lut::LookupTableModule>(context);
    auto recorderModule = std::make_unique<monitor::RecorderModule>(context);
    auto monitorHistoryModule = std::make_unique<monitor::MonitorHistoryModule>(context);
    auto autoTuningModule = std::make_unique<tuning::AutoTuningModule>(context);
    // cache() has to be taken before recorderModule is moved into the list below, which leaves the
    // local pointer null.
    auto chartModule = std::make_unique<charts::ChartModule>(context, recorderModule->cache());

    FeatureModules modules;
    modules.push_back(std::move(parameterModule));
    modules.push_back(std::move(sensorModule));
    modules.push_back(std::move(configurationModule));
    modules.push_back(std::move(firmwareModule));
    modules.push_back(std::move(lookupTableModule));
    modules.push_back(std::move(recorderModule));
    modules.push_back(std::move(monitorHistoryModule));
    modules.push_back(std::move(autoTuningModule));
    modules.push_back(std::move(chartModule));
    return modules;
}

}  // namespace soltara
