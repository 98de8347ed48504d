#pragma once

#include "feature/feature_module.h"
#include "feature/parameter_remote_commands.h"
#include "params/address_setting.h"
#include "params/control_tool.h"
#include "presentation/parameter_set.h"
#include "presentation/parameter_view.h"
#include "presentation/parameter_walks.h"
#include "presentation/pending_writes_guard.h"
#include "presentation/status_panel.h"

namespace soltara::params {
class LimitCache;
}

namespace soltara::feature {

/// The parameters every feature builds on: the parameter set, its view in the window and the walks
/// that read and write it, the status panel, the flash state and unique id, the Control tab's
/// parameter tool, the address setting and the remote parameter commands.
class ParameterModule : public FeatureModule
{
public:
    ParameterModule(const ModuleContext& context, params::LimitCache& limits);

    void install(Steps& steps) override;

    presentation::ParameterSet& set() { return context.parameterSet; }
    presentation::ParameterWalks& walks() { return parameterWalks; }
    params::ControlTool& parameterTool() { return controlTool; }
    params::LimitCache& limitCache() { return limits; }

    void GetFlashStatus();
    /// The CH1 strip of the main page after a pass.
    void showStatusStrip(const presentation::StatusStrip& strip);
    /// One pass of the address-setting state: the fields open for input, a requested package is sent.
    void SetAddressFeature();
    void UpdateUniqueId();

private:
    ModuleContext context;
    params::LimitCache& limits;
    presentation::ParameterView parameterView;
    presentation::StatusPanel statusPanel;
    presentation::ParameterWalks parameterWalks;
    params::ControlTool controlTool;
    params::AddressSetting addressSetting;
    ParameterRemoteCommands remoteCommands;
    presentation::PendingWritesGuard pendingWrites;
};

}  // namespace soltara::feature
