/*
 * Stores an offer and emits changed() last, so that listeners read the new values together.
 */
#include "sensors/sensor_defaults_state.h"

namespace soltara::sensors {

void SensorDefaultsState::offer(const QStringList& sensors, const QString& note)
{
    offered_ = true;
    sensors_ = sensors;
    note_ = note;
    emit changed();
}

}  // namespace soltara::sensors
