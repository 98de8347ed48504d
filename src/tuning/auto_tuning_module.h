#pragma once

#include <QStringList>

#include "feature/feature_module.h"
#include "tuning/auto_tuning.h"

namespace soltara::tuning {

/// Auto tuning: the service-cycle task that mirrors and drives the device's tuning, and the remote
/// command "Auto Tuning".
class AutoTuningModule : public feature::FeatureModule
{
public:
    explicit AutoTuningModule(const feature::ModuleContext& context);

    void install(feature::ServiceTasks& tasks, feature::StartupHooks& hooks) override;

    void TCPIF_AutoTuning(const QStringList& fields);

    AutoTuning& autoTuning() { return tuning; }

private:
    feature::ModuleContext context;
    AutoTuning tuning;
};

}  // namespace soltara::tuning
