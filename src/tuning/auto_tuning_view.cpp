/*
 * Keeps the page's controls and the tuning's state in step in both directions. The constructor
 * first takes the controls' designed contents into the state and then connects the two. From then
 * on `changed` leads to `showState`, which refreshes the page, and the user's choices go into the
 * state through the connected lambdas. The circle ends because both sides act on a difference
 * only.
 */
#include "tuning/auto_tuning_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

namespace soltara::tuning {
namespace {

// The labels of the results, in the order they are read and reported.
constexpr const char* kResultLabels[AutoTuningState::kResults] = {
    "label_AutoTune_2a",
    "label_AutoTune_2d",
    "label_AutoTune_Ku",
    "label_AutoTune_Tu",
    "label_AutoTune_Kp",
    "label_AutoTune_Ti",
    "label_AutoTune_Td",
    "label_AutoTune_SlowKp",
    "label_AutoTune_SlowTi",
    "label_AutoTune_RampMaxSpeed",
    "label_AutoTune_RampProxWidth",
    "label_AutoTuning_DPartDampingValue",
};

// One `changed` brings the status, the hint and the twelve results here, whichever value it was
// for, so a label that already has its text is left alone.
void showText(QLabel* label, const QString& text)
{
    if (label->text() != text) {
        label->setText(text);
    }
}

// Keeps the list box's order: an item's place here is the model index that is written to the
// device.
QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

}  // namespace

AutoTuningView::AutoTuningView(const Controls& controls, AutoTuningState& featureState)
    : state(featureState),
      progressBar_AutoTune(controls.get<QProgressBar>("progressBar_AutoTune")),
      label_AutoTune_Status(controls.get<QLabel>("label_AutoTune_Status")),
      label_ATune_Hint(controls.get<QLabel>("label_ATune_Hint")),
      resultLabels{},
      comboBox_AutoTune_ThermalModelSpeed(controls.get<QComboBox>("comboBox_AutoTune_ThermalModelSpeed")),
      checkBox_AutoTuning_UseSlowPI_Values(controls.get<QCheckBox>("checkBox_AutoTuning_UseSlowPI_Values")),
      checkBox_AutoTune_UseRamp(controls.get<QCheckBox>("checkBox_AutoTune_UseRamp")),
      checkBox_AutoTuning_DPartDampingValue(controls.get<QCheckBox>("checkBox_AutoTuning_DPartDampingValue")),
      tabControl(controls.get<QTabWidget>("tabControl1")),
      tabPage_AutoTuning(controls.get<QWidget>("tabPage_AutoTuning"))
{
    for (int i = 0; i < AutoTuningState::kResults; ++i) {
        // The index ties label, state text and device parameter together, so this table and the
        // tuning's result table must keep the same order. It is not the order of the parameter
        // numbers: index 7 is 51022, while index 9 is 51017.
        resultLabels[static_cast<std::size_t>(i)] = controls.get<QLabel>(kResultLabels[i]);
        state.setResult(i, resultLabels[static_cast<std::size_t>(i)]->text());
    }
    // The state is filled before `changed` is connected. Otherwise the first differing text would
    // call `showState` too early, and the state's starting values, model -1 and unticked options,
    // would overwrite the designed choices before they were read.
    state.setProgress(progressBar_AutoTune->value());
    state.setStatus(label_AutoTune_Status->text());
    state.setHint(label_ATune_Hint->text());
    state.setThermalModels(itemsOf(comboBox_AutoTune_ThermalModelSpeed));
    state.setThermalModel(comboBox_AutoTune_ThermalModelSpeed->currentIndex());
    state.setUseSlowPiValues(checkBox_AutoTuning_UseSlowPI_Values->isChecked());
    state.setUseRecommendedRamp(checkBox_AutoTune_UseRamp->isChecked());
    state.setUseRecommendedDamping(checkBox_AutoTuning_DPartDampingValue->isChecked());
    showState();
    connect(&state, &AutoTuningState::changed, this, &AutoTuningView::showState);
    // Taken on every change: a start or a copy uses the choices as they are when the pass carries it out.
    connect(comboBox_AutoTune_ThermalModelSpeed, &QComboBox::currentIndexChanged, this,
            [this](int index) { state.setThermalModel(index); });
    connect(checkBox_AutoTuning_UseSlowPI_Values, &QCheckBox::toggled, this,
            [this](bool checked) { state.setUseSlowPiValues(checked); });
    connect(checkBox_AutoTune_UseRamp, &QCheckBox::toggled, this,
            [this](bool checked) { state.setUseRecommendedRamp(checked); });
    connect(checkBox_AutoTuning_DPartDampingValue, &QCheckBox::toggled, this,
            [this](bool checked) { state.setUseRecommendedDamping(checked); });
}

// Just the chosen tab counts: the answer stays true while the window is minimised, and the results
// are then still read in each pass.
bool AutoTuningView::pageShown() const { return tabControl->currentWidget() == tabPage_AutoTuning; }

// Refreshes the whole page, as `changed` does not say which value is new.
void AutoTuningView::showState()
{
    if (progressBar_AutoTune->value() != state.progress()) {
        progressBar_AutoTune->setValue(state.progress());
    }
    showText(label_AutoTune_Status, state.status());
    showText(label_ATune_Hint, state.hint());
    for (std::size_t i = 0; i < resultLabels.size(); ++i) {
        showText(resultLabels[i], state.results()[i]);
    }
    // Setting the index fires `currentIndexChanged`, whose lambda writes the same index back; the
    // state finds it equal and stays silent. An index of -1 clears the choice.
    if (comboBox_AutoTune_ThermalModelSpeed->currentIndex() != state.thermalModel()) {
        comboBox_AutoTune_ThermalModelSpeed->setCurrentIndex(state.thermalModel());
    }
    // The check boxes come back through `toggled` in the same way and end at the state's
    // comparison.
    if (checkBox_AutoTuning_UseSlowPI_Values->isChecked() != state.useSlowPiValues()) {
        checkBox_AutoTuning_UseSlowPI_Values->setChecked(state.useSlowPiValues());
    }
    if (checkBox_AutoTune_UseRamp->isChecked() != state.useRecommendedRamp()) {
        checkBox_AutoTune_UseRamp->setChecked(state.useRecommendedRamp());
    }
    if (checkBox_AutoTuning_DPartDampingValue->isChecked() != state.useRecommendedDamping()) {
        checkBox_AutoTuning_DPartDampingValue->setChecked(state.useRecommendedDamping());
    }
}

}  // namespace soltara::tuning
