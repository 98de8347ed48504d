#include "tuning/auto_tuning.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "common/controls.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "params/parameter_commands.h"

namespace soltara::tuning {
namespace {

constexpr std::int32_t kChannel1 = 1;

/// One result: its parameter, its label, its decimals and unit.
struct Result
{
    std::int32_t id;
    const char* label;
    int decimals;
    const char* unit;
};

// In the order the device's results are read and reported.
constexpr Result kResultTable[AutoTuning::kResults] = {
    {51010, "label_AutoTune_2a", 3, " \u00B0C"},
    {51011, "label_AutoTune_2d", 1, " %"},
    {51012, "label_AutoTune_Ku", 1, " %/\u00B0C"},
    {51013, "label_AutoTune_Tu", 1, " s"},
    {51014, "label_AutoTune_Kp", 3, " %/\u00B0C"},
    {51015, "label_AutoTune_Ti", 3, " s"},
    {51016, "label_AutoTune_Td", 3, " s"},
    {51022, "label_AutoTune_SlowKp", 3, " %/\u00B0C"},
    {51023, "label_AutoTune_SlowTi", 1, " s"},
    {51017, "label_AutoTune_RampMaxSpeed", 3, " \u00B0C/s"},
    {51018, "label_AutoTune_RampProxWidth", 1, " \u00B0C"},
    {51024, "label_AutoTuning_DPartDampingValue", 3, ""},
};

bool running(std::int32_t status) { return status >= 1 && status <= 3; }
bool ended(std::int32_t status) { return status == 0 || status == 4 || status == 10; }

}  // namespace

AutoTuning::AutoTuning(const Controls& windowControls, params::ParameterCommands& parameterCommands,
                       PendingActions& pendingActions)
    : controls(windowControls),
      parameters(parameterCommands),
      actions(pendingActions),
      progressBar_AutoTune(controls.get<QProgressBar>("progressBar_AutoTune")),
      label_AutoTune_Status(controls.get<QLabel>("label_AutoTune_Status")),
      label_ATune_Hint(controls.get<QLabel>("label_ATune_Hint"))
{
    for (const Result& result : kResultTable) {
        controls.get<QLabel>(result.label);
    }
    for (const char* box :
         {"textBox_PAR_TEMP1_REGUL_KP", "textBox_PAR_TEMP1_REGUL_TI", "textBox_PAR_TEMP1_REGUL_TD",
          "textBox_PAR_TEMP1_NOM_RAMP_S2", "textBox_PAR_TEMP1_NOM_RAMP_T", "textBox_PAR_TEMP1_REGUL_D_PT1"}) {
        controls.get<QLineEdit>(box);  // the copy's targets: missing ones fail at start-up
    }
}

void AutoTuning::AutoTune_Run()
{
    showHint();
    progressBar_AutoTune->setValue(progressValue(AutoTune_ReadFloat(vexa_id::kProgress, kChannel1)));
    showResults();

    const std::int32_t status = AutoTune_ReadInt(vexa_id::kStatus, kChannel1);
    if (const char* text = statusText(status)) {
        label_AutoTune_Status->setText(QString::fromUtf8(text));
    }
    // A run that has ended changed the controller's settings: reload them.
    if (running(TuningStatusOld) && ended(status)) {
        actions.gbButton_ReadConfig_Clicked = true;
    }
    TuningStatusOld = status;

    if (PendingActions::take(actions.gbButton_ATune_Start)) {
        const int model = controls.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed")->currentIndex();
        if (!AutoTune_WriteInt(vexa_id::kModel, kChannel1, std::max(model, 0))) {
            (void)AutoTune_WriteInt(vexa_id::kStart, kChannel1, 1);
        }
    }
    if (PendingActions::take(actions.gbButton_ATune_Stop)) {
        (void)AutoTune_WriteInt(vexa_id::kCancel, kChannel1, 1);
    }
    if (PendingActions::take(actions.gbButton_ATune_CopyValues)) {
        copyResults();
        actions.gbButton_WriteConfig_Clicked = true;
    }
}

void AutoTuning::showHint()
{
    QString hint;
    if (controls.get<QLabel>("label_PAR_TEC_EN1")->text() == QLatin1String("Static OFF")) {
        hint = QStringLiteral("Please set 'Output Enable' to 'Static ON'");
    }
    if (controls.get<QLabel>("label_PAR_TEC1_MODE")->text() != QLatin1String("Temperature Controller")) {
        hint =
            QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller'");
    }
    label_ATune_Hint->setText(hint);
}

void AutoTuning::showResults()
{
    for (std::size_t i = 0; i < lastResults.size(); ++i) {
        const Result& result = kResultTable[i];
        lastResults[i] = AutoTune_ReadFloat(result.id, kChannel1);
        controls.get<QLabel>(result.label)
            ->setText(numfmt::formatFixed(lastResults[i], result.decimals) + QString::fromUtf8(result.unit));
    }
}

void AutoTuning::copyResults()
{
    const bool slow = controls.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->isChecked();
    const auto fill = [this](const char* box, std::int32_t id) {
        controls.get<QLineEdit>(box)->setText(numfmt::formatGeneralFloat(AutoTune_ReadFloat(id, kChannel1)));
    };
    fill("textBox_PAR_TEMP1_REGUL_KP", slow ? 51022 : 51014);
    fill("textBox_PAR_TEMP1_REGUL_TI", slow ? 51023 : 51015);
    if (slow) {
        controls.get<QLineEdit>("textBox_PAR_TEMP1_REGUL_TD")->setText(QStringLiteral("0"));
    } else {
        fill("textBox_PAR_TEMP1_REGUL_TD", 51016);
    }
    if (controls.get<QCheckBox>("checkBox_AutoTune_UseRamp")->isChecked()) {
        fill("textBox_PAR_TEMP1_NOM_RAMP_S2", 51017);
        fill("textBox_PAR_TEMP1_NOM_RAMP_T", 51018);
    }
    if (controls.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->isChecked()) {
        fill("textBox_PAR_TEMP1_REGUL_D_PT1", 51024);
    }
}

const char* AutoTuning::statusText(std::int32_t status)
{
    switch (status) {
        case 0:
            return "Idle. Press Start to Tune!";
        case 1:
            return "Ramping to Target Temperature...";
        case 2:
            return "Preparing for Acquisition...";
        case 3:
            return "Acquiring Data...";
        case 4:
            return "Success. Tuning Complete!";
        case 10:
            return "Error. Check Error Number!";
        default:
            return nullptr;
    }
}

int AutoTuning::progressValue(float progress)
{
    if (!std::isfinite(progress)) {
        return 0;
    }
    return static_cast<int>(std::clamp(std::trunc(progress), 0.0f, 100.0f));
}

std::int32_t AutoTuning::AutoTune_ReadInt(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.vexaReadInt(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst));
}

float AutoTuning::AutoTune_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.vexaReadFloat(static_cast<std::uint32_t>(ParamId),
                                    static_cast<std::uint32_t>(ParamInst));
}

bool AutoTuning::AutoTune_WriteInt(std::int32_t ParamId, std::int32_t ParamInst, std::int32_t Value)
{
    return parameters.vexaWriteInt(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst),
                                   Value);
}

}  // namespace soltara::tuning
