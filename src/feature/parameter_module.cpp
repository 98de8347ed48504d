#include "feature/parameter_module.h"

#include <QPushButton>

#include "common/pending_actions.h"
#include "params/limit_cache.h"
#include "params/parameter_commands.h"

namespace soltara::feature {

ParameterModule::ParameterModule(const ModuleContext& moduleContext, params::LimitCache& limitCache)
    : context(moduleContext),
      limits(limitCache),
      parameterView(context.controls, context.parameterSet),
      statusPanel(context.controls, context.parameterSet, context.link, context.parameters),
      parameterWalks(
          context.parameterSet, context.link, context.parameters, limits, parameterView,
          [this] { statusPanel.ChekAdsSelfTestTriggerButtons(context.actions.gbButton_AdsSelfTest1_Start); }),
      controlTool(context.controls, context.link),
      addressSetting(context.controls, context.link, context.actions, context.notifier),
      remoteCommands(context.dispatcher, context.actions, controlTool, context.parameterSet, parameterWalks),
      pendingWrites(context.parameterSet, context.actions, context.link, context.notifier)
{}

void ParameterModule::install(ServiceTasks& tasks, StartupHooks& hooks)
{
    tasks.ValidatePending = [this] { parameterWalks.validatePending(); };
    tasks.PollMonitored = [this] { parameterWalks.pollMonitored(); };
    tasks.ReadConfiguration = [this] { parameterWalks.readConfiguration(); };
    tasks.WritePending = [this] {
        parameterWalks.endWalk();
        parameterWalks.writePending();
    };
    tasks.ReadLimits = [this] { parameterWalks.readLimits(); };
    tasks.ServiceSpecialFunctions = [this] { statusPanel.ServiceSpecialFunctions(); };
    tasks.GetFlashStatus = [this] { GetFlashStatus(); };
    tasks.Control_ReadParameter = [this] { controlTool.Control_ReadParameter(); };
    tasks.Control_SetAsFloatParameter = [this] { controlTool.Control_SetAsFloatParameter(); };
    tasks.Control_SetAsintParameter = [this] { controlTool.Control_SetAsintParameter(); };
    tasks.Control_SendReset = [this] { controlTool.Control_SendReset(); };
    tasks.Control_ReadLimit = [this] { controlTool.Control_ReadLimit(); };

    hooks.PAR_LimitStoreInitialize = [this] { limits.PAR_LimitStoreInitialize(); };
    hooks.UpdateUniqueId = [this] { UpdateUniqueId(); };
    hooks.GuardPendingWrites = [this] { pendingWrites.checkDevice(); };
    hooks.SetAddressFeature = [this] { addressSetting.SetAddressFeature(); };
}

void ParameterModule::GetFlashStatus()
{
    // While the device writes its flash a reset would lose the data being saved. An unread status
    // leaves the button as it is; the next pass asks again.
    if (const auto status = context.parameters.readFlashStatus()) {
        context.controls.get<QPushButton>("button_Reset")->setEnabled(*status != 1);
    }
}

void ParameterModule::UpdateUniqueId()
{
    // An unread identifier leaves the label as it is: it is read again at the next connection.
    if (const auto id = context.parameters.readUniqueId()) {
        context.parameterSet.report(QStringLiteral("label_UniqueId"), *id);
    }
}

}  // namespace soltara::feature
