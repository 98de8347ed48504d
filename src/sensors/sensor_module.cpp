#include "sensors/sensor_module.h"

#include <exception>

#include <QComboBox>
#include <QPushButton>

#include "feature/command_dispatcher.h"
#include "feature/parameter_remote_commands.h"

namespace soltara::sensors {

SensorModule::SensorModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext),
      expert(context.controls, context.parameters, context.notifier),
      defaults(context.controls)
{
    context.dispatcher.add(QStringLiteral("Temp ADC Calibration"),
                           [this](const QStringList& fields) { TCPIF_TempADCClibration(fields); });
}

void SensorModule::install(feature::ServiceTasks&, feature::StartupHooks& hooks)
{
    hooks.ExpObjectRCurrent_Run = [this] { expert.ExpObjectRCurrent_Run(); };
    hooks.ExpTempLoadDefault_FillDropdown = [this] {
        defaults.ExpTempLoadDefault_FillDropdown(expert.variant());
    };
    auto* load = context.controls.get<QPushButton>("button_ExpertTempLoadDefault");
    QObject::connect(load, &QPushButton::clicked, load,
                     [this] { defaults.ExpTempLoadDefault_CopySettings(); });
}

void SensorModule::TCPIF_TempADCClibration(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    if (fields.size() < 2) {
        dispatcher.DuViTCP_AddTxMessage(
            feature::reply::exception(QStringLiteral("the sub-command is missing")));
        return;
    }
    if (fields.at(1) != QLatin1String(kLoadDefaults)) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::unsupportedField());
        return;
    }
    if (fields.size() < 3) {
        dispatcher.DuViTCP_AddTxMessage(
            feature::reply::exception(QStringLiteral("the sensor name is missing")));
        return;
    }
    const QString selected = feature::selectListItem(
        context.controls.get<QComboBox>("comboBox_ExpertTempLoadDefault"), fields.at(2));
    dispatcher.DuViTCP_AddTxMessage(selected);
    // An unknown name copies nothing: the sensor still selected is not what the station asked for.
    if (selected != feature::reply::ok()) {
        return;
    }
    try {
        defaults.ExpTempLoadDefault_CopySettings();
    } catch (const std::exception& error) {
        dispatcher.DuViTCP_AddTxMessage(feature::reply::exception(QString::fromUtf8(error.what())));
    }
}

}  // namespace soltara::sensors
