#include "tuning/auto_tuning.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>

#include "common/controls.h"
#include "common/notifier.h"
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
                       PendingActions& pendingActions, Notifier& messages)
    : controls(windowControls),
      parameters(parameterCommands),
      actions(pendingActions),
      notifier(messages),
      progressBar_AutoTune(controls.get<QProgressBar>("progressBar_AutoTune")),
      label_AutoTune_Status(controls.get<QLabel>("label_AutoTune_Status")),
      label_ATune_Hint(controls.get<QLabel>("label_ATune_Hint")),
      tabControl(controls.get<QTabWidget>("tabControl1")),
      tabPage_AutoTuning(controls.get<QWidget>("tabPage_AutoTuning"))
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
    // An unread progress shows as 1 %, like the unread results' 1.000: the pass goes on and the next
    // one reads it again.
    const auto progress = AutoTune_ReadFloat(vexa_id::kProgress, kChannel1);
    progressBar_AutoTune->setValue(progressValue(progress ? *progress : 1.0f));

    // The status before the results: it tells whether the results can have changed since last read.
    const auto read = parameters.readVexaInt(vexa_id::kStatus, kChannel1);
    // An unread status counts as 0, idle: its text is shown, and a run seen before counts as ended,
    // so the settings are read again once the link is back.
    const std::int32_t status = read ? *read : 0;
    if (!read || status != TuningStatusOld) {
        resultsComplete = false;
    }
    // The device changes its results only while a run is on and when it ends.
    if (!resultsComplete || running(status) || pageShown()) {
        showResults();
    }
    lastStatus = read.value();

    if (const char* text = statusText(status)) {
        label_AutoTune_Status->setText(QString::fromUtf8(text));
    }
    // A run that has ended changed the controller's settings: reload them.
    if (running(TuningStatusOld) && ended(status)) {
        actions.gbButton_ReadConfig_Clicked = true;
    }
    TuningStatusOld = status;

    // The copy before a start asked for in the same pass: the start clears the results it copies.
    if (PendingActions::take(actions.gbButton_ATune_CopyValues)) {
        copyResults();
    }
    if (PendingActions::take(actions.gbButton_ATune_Start)) {
        const int model = controls.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed")->currentIndex();
        if (AutoTune_WriteInt(vexa_id::kModel, kChannel1, std::max(model, 0)).ok()) {
            (void)AutoTune_WriteInt(vexa_id::kStart, kChannel1, 1);
        }
        resultsComplete = false;  // a run shorter than a pass would leave the status unchanged
    }
    if (PendingActions::take(actions.gbButton_ATune_Stop)) {
        (void)AutoTune_WriteInt(vexa_id::kCancel, kChannel1, 1);
    }
}

void AutoTuning::forgetDevice()
{
    PendingActions::take(actions.gbButton_ATune_Start);
    PendingActions::take(actions.gbButton_ATune_Stop);
    PendingActions::take(actions.gbButton_ATune_CopyValues);
    TuningStatusOld = -1;
    lastStatus.reset();
    resultsComplete = false;
}

std::optional<AutoTuning::Results> AutoTuning::successResults() const
{
    if (resultsComplete && lastStatus == kStatusSuccess) {
        return lastResults;
    }
    return std::nullopt;
}

bool AutoTuning::pageShown() const { return tabControl->currentWidget() == tabPage_AutoTuning; }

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
    bool complete = true;
    for (std::size_t i = 0; i < lastResults.size(); ++i) {
        const Result& result = kResultTable[i];
        const auto value = parameters.readVexaFloat(result.id, kChannel1);
        complete = complete && value.ok();
        lastResults[i] = value ? *value : 1.0f;  // the failure value is shown, never used
        controls.get<QLabel>(result.label)
            ->setText(numfmt::formatFixed(lastResults[i], result.decimals) + QString::fromUtf8(result.unit));
    }
    resultsComplete = complete;
}

void AutoTuning::copyResults()
{
    const auto refuse = [this](const QString& why) {
        notifier.showMessage(QStringLiteral("Auto Tuning"), why + QStringLiteral("\nNothing was copied."),
                             MessageIcon::Error);
    };
    const QString unread = QStringLiteral("The tuning results could not be read from the device.");
    // Read afresh: only a run that ended in success has results worth writing to the controller.
    const auto status = parameters.readVexaInt(vexa_id::kStatus, kChannel1);
    if (!status) {
        refuse(unread);
        return;
    }
    if (*status != kStatusSuccess) {
        refuse(QStringLiteral("There are no tuning results: the last tuning did not end in success."));
        return;
    }

    const bool slow = controls.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")->isChecked();
    const bool ramp = controls.get<QCheckBox>("checkBox_AutoTune_UseRamp")->isChecked();
    const bool damping = controls.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")->isChecked();
    const struct
    {
        const char* box;
        std::int32_t id;  ///< 0: the text "0"
        bool wanted;
    } targets[] = {
        {"textBox_PAR_TEMP1_REGUL_KP", slow ? 51022 : 51014, true},
        {"textBox_PAR_TEMP1_REGUL_TI", slow ? 51023 : 51015, true},
        {"textBox_PAR_TEMP1_REGUL_TD", slow ? 0 : 51016, true},
        {"textBox_PAR_TEMP1_NOM_RAMP_S2", 51017, ramp},
        {"textBox_PAR_TEMP1_NOM_RAMP_T", 51018, ramp},
        {"textBox_PAR_TEMP1_REGUL_D_PT1", 51024, damping},
    };
    // All or nothing: a half-copied set would mix this run's values with older ones.
    std::vector<std::pair<QLineEdit*, QString>> texts;
    for (const auto& target : targets) {
        if (!target.wanted) {
            continue;
        }
        QString text = QStringLiteral("0");
        if (target.id != 0) {
            const auto value = parameters.readVexaFloat(target.id, kChannel1);
            if (!value) {
                refuse(unread);
                return;
            }
            text = numfmt::formatGeneralFloat(*value);
        }
        texts.emplace_back(controls.get<QLineEdit>(target.box), text);
    }
    for (const auto& [box, text] : texts) {
        box->setText(text);
    }
    actions.gbButton_WriteConfig_Clicked = true;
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

link::Result<std::int32_t> AutoTuning::AutoTune_ReadInt(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaInt(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst));
}

link::Result<float> AutoTuning::AutoTune_ReadFloat(std::int32_t ParamId, std::int32_t ParamInst)
{
    return parameters.readVexaFloat(static_cast<std::uint32_t>(ParamId),
                                    static_cast<std::uint32_t>(ParamInst));
}

link::WriteResult AutoTuning::AutoTune_WriteInt(std::int32_t ParamId, std::int32_t ParamInst,
                                                std::int32_t Value)
{
    return parameters.writeVexa(static_cast<std::uint32_t>(ParamId), static_cast<std::uint32_t>(ParamInst),
                                Value);
}

}  // namespace soltara::tuning
