/*
 * Shows the offered sensors in a combo box and reports which one is selected, by place or by name.
 * Each changed() signal rebuilds the list from the state in the same order, so a combo box index
 * is also the index that SensorDefaults expects.
 */
#include "sensors/sensor_view.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "common/controls.h"
#include "sensors/sensor_defaults_state.h"

namespace soltara::sensors {

// The page's own note is read here, before show() can overwrite the label. Nothing is shown yet:
// the controls stay as they are until the first changed().
SensorView::SensorView(const Controls& controls, const SensorDefaultsState& defaultsState)
    : state(defaultsState),
      groupBox_ExpertTempLoadDefault(controls.get<QGroupBox>("groupBox_ExpertTempLoadDefault")),
      comboBox_ExpertTempLoadDefault(controls.get<QComboBox>("comboBox_ExpertTempLoadDefault")),
      label_ExpertTempLoadDefault_Note(controls.get<QLabel>("label_ExpertTempLoadDefault_Note")),
      pageNote(label_ExpertTempLoadDefault_Note->text())
{
    connect(&state, &SensorDefaultsState::changed, this, &SensorView::show);
}

// This is -1 while the list is empty, which the copy of the settings ignores.
int SensorView::selectedSensor() const { return comboBox_ExpertTempLoadDefault->currentIndex(); }

QString SensorView::selectSensor(const QString& name)
{
    // The remote station must name a sensor exactly; another name leaves the selection as it was.
    const int index =
        comboBox_ExpertTempLoadDefault->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        comboBox_ExpertTempLoadDefault->setCurrentIndex(index);
    }
    return comboBox_ExpertTempLoadDefault->currentText() == name
               ? QStringLiteral("OK")
               : QStringLiteral("Error value not available");
}

void SensorView::show()
{
    groupBox_ExpertTempLoadDefault->setEnabled(state.offered());
    // Clearing drops the former selection; the first item added to the empty box then becomes the
    // current one.
    comboBox_ExpertTempLoadDefault->clear();
    for (const QString& sensor : state.sensors()) {
        comboBox_ExpertTempLoadDefault->addItem(sensor);
    }
    label_ExpertTempLoadDefault_Note->setText(state.note().isEmpty() ? pageNote : state.note());
}

}  // namespace soltara::sensors
