#include "tuning/auto_tuning_module.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include "common/controls.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "feature/command_dispatcher.h"

namespace soltara::tuning {

AutoTuningModule::AutoTuningModule(const feature::ModuleContext& moduleContext)
    : context(moduleContext), tuning(context.controls, context.parameters, context.actions)
{
    context.dispatcher.add(QStringLiteral("Auto Tuning"),
                           [this](const QStringList& fields) { TCPIF_AutoTuning(fields); });
}

void AutoTuningModule::install(feature::ServiceTasks& tasks, feature::StartupHooks&)
{
    tasks.AutoTune_Run = [this] { tuning.AutoTune_Run(); };
}

void AutoTuningModule::TCPIF_AutoTuning(const QStringList& fields)
{
    auto& dispatcher = context.dispatcher;
    const auto reply = [&dispatcher](const QString& part) { dispatcher.DuViTCP_AddTxMessage(part); };
    if (fields.size() < 2) {
        reply(feature::reply::exception(QStringLiteral("the sub-command is missing")));
        return;
    }
    const QString& command = fields.at(1);
    const auto text = [this](const char* label) { return context.controls.get<QLabel>(label)->text(); };
    if (command == QLatin1String("Start")) {
        auto* model = context.controls.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed");
        const int index =
            fields.size() > 2 ? model->findText(fields.at(2), Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
        if (index < 0) {
            reply(QStringLiteral("Error value not available"));
            return;
        }
        model->setCurrentIndex(index);
        context.actions.gbButton_ATune_Start = true;
        reply(feature::reply::linkState());
    } else if (command == QLatin1String("Cancel")) {
        context.actions.gbButton_ATune_Stop = true;
        reply(feature::reply::linkState());
    } else if (command == QLatin1String("Get Status")) {
        reply(QStringLiteral("%1|%2|%3")
                  .arg(text("label_AutoTune_Status"),
                       QString::number(context.controls.get<QProgressBar>("progressBar_AutoTune")->value()),
                       text("label_ATune_Hint")));
    } else if (command == QLatin1String("Get Results")) {
        QStringList values;
        for (const float value : tuning.results()) {
            values << numfmt::formatGeneralFloat(value);
        }
        reply(values.join(QLatin1Char('|')));
    } else if (command == QLatin1String("Copy Results")) {
        context.actions.gbButton_ATune_CopyValues = true;
        reply(feature::reply::linkState());
    } else {
        reply(feature::reply::unsupportedField());
    }
}

}  // namespace soltara::tuning
