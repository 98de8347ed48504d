/*
 * Connects converter detection, default settings and their view to the connection steps, the load
 * button and the remote command. Button and remote command end in the same copy, which takes its
 * sensor from the view's current selection. The remote path therefore first changes that selection
 * and copies only if this succeeded.
 */
#include "sensors/sensor_module.h"

#include <exception>

#include <QPushButton>

#include "common/controls.h"
#include "feature/command_dispatcher.h"
#include "feature/parameter_remote_commands.h"
#include "feature/user_dialogs.h"
#include "link/device_link.h"

namespace soltara::sensors {

// The registered handlers capture this, so the module has to stay in place for as long as they can
// be called.
SensorModule::SensorModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      remote(context.dispatcher, [this] { return context.link.gbServiceComOK(); }),
      expert(context.parameterSet, context.parameters, context.dialogs),
      defaults(context.parameterSet, defaultsState),
      view(context.controls, defaultsState)
{
    remote.add(QLatin1String(kLoadDefaults), feature::SubCommands::Needs::Nothing,
               {QStringLiteral("sensor name")},
               [this](const QStringList& fields) { remoteLoadDefaults(fields); });
    context.dispatcher.add(QStringLiteral("Temp ADC Calibration"),
                           [this](const QStringList& fields) { TCPIF_TempADCClibration(fields); });
}

void SensorModule::install(feature::Steps& steps)
{
    // This step has to run before the next one, which asks for the detected variant when it runs,
    // not when it is added.
    steps.add("ExpObjectRCurrent_Run", [this] { expert.ExpObjectRCurrent_Run(); });
    steps.add("ExpTempLoadDefault_FillDropdown",
              [this] { defaults.ExpTempLoadDefault_FillDropdown(expert.variant()); });
    // The button is also the connection's context object, so the connection ends with the button
    // and not with this module.
    auto* load = context.controls.get<QPushButton>("button_ExpertTempLoadDefault");
    QObject::connect(load, &QPushButton::clicked, load,
                     [this] { defaults.ExpTempLoadDefault_CopySettings(view.selectedSensor()); });
}

void SensorModule::TCPIF_TempADCClibration(const QStringList& fields) { remote.run(fields); }

void SensorModule::remoteLoadDefaults(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    // The name is the third field, so the list must hold at least three.
    const QString selected = view.selectSensor(fields.at(2));
    dispatcher.DuViTCP_AddTxMessage(selected);
    // An unknown name copies nothing: the sensor still selected is not what the station asked for.
    if (selected != feature::reply::ok()) {
        return;
    }
    try {
        defaults.ExpTempLoadDefault_CopySettings(view.selectedSensor());
    } catch (const std::exception& error) {
        // The reply to the selection has already been added, so the exception text follows it.
        dispatcher.DuViTCP_AddTxMessage(feature::reply::exception(QString::fromUtf8(error.what())));
    }
}

}  // namespace soltara::sensors
