#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;

namespace soltara {
class Controls;
}

namespace soltara::sensors {

class SensorDefaultsState;

/// Shows the sensor defaults' state in "Hardware depending Default Settings" and holds the user's
/// choice of sensor: the list box is the view's.
class SensorView : public QObject
{
public:
    SensorView(const Controls& controls, const SensorDefaultsState& state);

    /// The chosen sensor's place in the list; -1 for none.
    int selectedSensor() const;
    /// Chooses the sensor named `name` when the list has it; "OK" when it is chosen now, "Error value
    /// not available" otherwise (the choice stays).
    QString selectSensor(const QString& name);

private:
    void show();

    const SensorDefaultsState& state;
    QGroupBox* groupBox_ExpertTempLoadDefault;
    QComboBox* comboBox_ExpertTempLoadDefault;
    QLabel* label_ExpertTempLoadDefault_Note;
    QString pageNote;  ///< the note the page was built with
};

}  // namespace soltara::sensors
