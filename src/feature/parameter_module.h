#pragma once

#include "feature/feature_module.h"
#include "feature/parameter_remote_commands.h"
#include "params/address_setting.h"
#include "params/control_tool.h"
#include "presentation/binding_walk.h"
#include "presentation/pending_writes_guard.h"
#include "presentation/status_panel.h"

namespace soltara::params {
class LimitCache;
}

namespace soltara::feature {

/// The parameters every feature builds on: the binding walk over the window's bound controls, the
/// status panel, the flash state and unique id, the Control tab's parameter tool, the address setting
/// and the remote parameter commands.
class ParameterModule : public FeatureModule
{
public:
    ParameterModule(const ModuleContext& context, params::LimitCache& limits);

    void install(ServiceTasks& tasks, StartupHooks& hooks) override;

    presentation::BindingWalk& walk() { return bindingWalk; }
    params::ControlTool& parameterTool() { return controlTool; }
    params::LimitCache& limitCache() { return limits; }

    void GetFlashStatus();
    void UpdateUniqueId();

private:
    ModuleContext context;
    params::LimitCache& limits;
    presentation::StatusPanel statusPanel;
    presentation::BindingWalk bindingWalk;
    params::ControlTool controlTool;
    params::AddressSetting addressSetting;
    ParameterRemoteCommands remoteCommands;
    presentation::PendingWritesGuard pendingWrites;
};

}  // namespace soltara::feature
