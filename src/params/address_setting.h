#pragma once

#include <functional>

#include <QString>

#include "common/controls.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace soltara {
class Notifier;
struct PendingActions;
}  // namespace soltara

namespace soltara::link {
class DeviceLink;
}

namespace soltara::params {

/// Gives a device a new bus address: one broadcast names the device by type and serial number, and
/// the device that matches takes the address. Runs only in the USB link's address-setting state,
/// where every other service function is off.
class AddressSetting
{
public:
    /// Resolves the controls by name; throws when one is missing or of another kind.
    AddressSetting(const Controls& controls, link::DeviceLink& link, PendingActions& actions,
                   Notifier& notifier);

    /// One pass of the address-setting state: enables the fields and sends a requested package.
    void SetAddressFeature();

private:
    void error(const QString& text);

    link::DeviceLink& link;
    PendingActions& actions;
    Notifier& notifier;
    QLineEdit* textBox_SetAddress_DevType;
    QLineEdit* textBox_SetAddress_SN;
    QLineEdit* textBox_SetAddress_Option;
    QLineEdit* textBox_SetAddress_NewAddress;
    QPushButton* button_SetAddress_Set;
};

}  // namespace soltara::params
