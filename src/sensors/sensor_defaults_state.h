#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace soltara::sensors {

/// What "Hardware depending Default Settings" has to show: whether it may be used, the sensors the
/// connected converter has defaults for, and a hint in place of the page's own.
class SensorDefaultsState : public QObject
{
    Q_OBJECT

public:
    /// Whether the group may be used; it may once a connection has offered its sensors.
    bool offered() const { return offered_; }
    /// The sensors offered, in list order.
    const QStringList& sensors() const { return sensors_; }
    /// A hint in place of the page's own (e.g. that the device type has no defaults); empty: the
    /// page's own.
    const QString& note() const { return note_; }

    /// Offers `sensors` with `note`, and announces it.
    void offer(const QStringList& sensors, const QString& note);

signals:
    void changed();

private:
    bool offered_ = false;
    QStringList sensors_;
    QString note_;
};

}  // namespace soltara::sensors
