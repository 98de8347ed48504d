#pragma once

#include <cstdint>
#include <functional>

#include <QColor>
#include <QMetaObject>
#include <QString>

#include "link/device_link.h"

class QLabel;

namespace soltara::presentation {
class ParameterSet;
}

namespace soltara {

/// How one device state code is shown in label_DriverStatus.
struct DeviceStateLook
{
    QString text;
    QColor background;
};

/// Text and background for a state code: 0 to 5 as the device defines them, 255 (or no link) empty
/// on gray, anything else "Unknow" on black.
DeviceStateLook lookForState(int code);

/// The device state beside the tabs, refreshed once per service cycle, and emptied as soon as the
/// link is lost.
class StateDisplay
{
public:
    /// The state also goes to `set` as the reported value of `label_DriverStatus`.
    StateDisplay(QLabel* label_DriverStatus, link::DeviceLink& link, presentation::ParameterSet& set);
    ~StateDisplay();
    StateDisplay(const StateDisplay&) = delete;
    StateDisplay& operator=(const StateDisplay&) = delete;

    /// Asks the device for its state. Filled by the parameter services.
    std::function<link::Result<std::int32_t>()> GetDeviceStatus;

    /// Shows 255 without a link; otherwise queries the device and shows its state, or keeps the
    /// last display when the query failed (the link reports that failure itself).
    void SetStateInfo();

    /// Shows one code: text, background, and the text copied into the label's tag.
    void show(int code);

private:
    void linkStateChanged(link::LinkState state);

    QLabel* label_DriverStatus_;
    presentation::ParameterSet& set_;
    QMetaObject::Connection linkStateConnection_;
    bool linkServes_ = false;  ///< service or update-only: the device answers status requests
};

}  // namespace soltara
