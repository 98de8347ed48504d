#pragma once

#include <array>

#include <QObject>

#include "common/controls.h"
#include "tuning/auto_tuning_state.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTabWidget;
class QWidget;

namespace soltara::tuning {

/// The auto tuning page: shows the tuning's state in its labels and progress bar, and passes the
/// user's choice of thermal model and copy options on to the state.
class AutoTuningView : public QObject
{
public:
    /// Finds the controls by name (throws when one is missing or of another kind) and takes the
    /// window's initial texts and choices into `state`.
    AutoTuningView(const Controls& controls, AutoTuningState& state);

    /// Whether the page is the one chosen in the window's tabs.
    bool pageShown() const;

private:
    void showState();

    AutoTuningState& state;
    QProgressBar* progressBar_AutoTune;
    QLabel* label_AutoTune_Status;
    QLabel* label_ATune_Hint;
    std::array<QLabel*, AutoTuningState::kResults> resultLabels;
    QComboBox* comboBox_AutoTune_ThermalModelSpeed;
    QCheckBox* checkBox_AutoTuning_UseSlowPI_Values;
    QCheckBox* checkBox_AutoTune_UseRamp;
    QCheckBox* checkBox_AutoTuning_DPartDampingValue;
    QTabWidget* tabControl;
    QWidget* tabPage_AutoTuning;
};

}  // namespace soltara::tuning
