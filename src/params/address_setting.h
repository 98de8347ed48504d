#pragma once

#include <functional>

#include <QString>

namespace soltara {
class Notifier;
}  // namespace soltara

namespace soltara::link {
class DeviceLink;
}

namespace soltara::params {

/// What the user typed into the address-setting fields.
struct AddressFields
{
    QString deviceType;
    QString serialNumber;
    QString option;
    QString newAddress;
};

/// Gives a device a new bus address: one broadcast names the device by type and serial number, and
/// the device that matches takes the address. Runs only in the USB link's address-setting state,
/// where every other service function is off.
class AddressSetting
{
public:
    AddressSetting(link::DeviceLink& link, Notifier& notifier);

    /// "Set": the next pass of the address-setting state sends the package.
    void request() { requested_ = true; }
    bool requested() const { return requested_; }

    /// One pass of the address-setting state: sends a requested package built from the typed fields.
    void SetAddressFeature(const AddressFields& typed);

private:
    void error(const QString& text);

    link::DeviceLink& link;
    Notifier& notifier;
    bool requested_ = false;
};

}  // namespace soltara::params
