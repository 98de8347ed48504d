#pragma once

#include <QStringList>

#include "feature/feature_module.h"
#include "feature/sub_commands.h"
#include "tuning/auto_tuning.h"
#include "tuning/auto_tuning_state.h"
#include "tuning/auto_tuning_view.h"

namespace soltara::tuning {

/// Auto tuning: the service-cycle task that mirrors and drives the device's tuning, and the remote
/// command "Auto Tuning".
class AutoTuningModule : public feature::FeatureModule
{
public:
    explicit AutoTuningModule(const feature::ModuleContext& context);

    void install(feature::Steps& steps) override;

    void TCPIF_AutoTuning(const QStringList& fields);

    AutoTuning& autoTuning() { return tuning; }

private:
    void remoteStart(const QStringList& fields);
    void remoteResults();
    void remoteCopyResults();
    void reply(const QString& part) { context.dispatcher.DuViTCP_AddTxMessage(part); }

    feature::ModuleContext context;
    feature::SubCommands remote;
    AutoTuningState state;
    AutoTuning tuning;
    AutoTuningView view;
};

}  // namespace soltara::tuning
