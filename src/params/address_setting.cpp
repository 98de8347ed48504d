#include "params/address_setting.h"

#include <stdexcept>

#include <QLineEdit>
#include <QPushButton>

#include "common/controls.h"
#include "common/notifier.h"
#include "common/number_format.h"
#include "common/pending_actions.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "link/usb_link.h"
#include "params/parameter_payloads.h"

namespace soltara::params {
namespace {

constexpr std::uint32_t kMaxByte = 255;

}  // namespace

AddressSetting::AddressSetting(const Controls& controls, link::DeviceLink& deviceLink,
                               PendingActions& pending, Notifier& userNotifier)
    : link(deviceLink),
      actions(pending),
      notifier(userNotifier),
      textBox_SetAddress_DevType(controls.get<QLineEdit>("textBox_SetAddress_DevType")),
      textBox_SetAddress_SN(controls.get<QLineEdit>("textBox_SetAddress_SN")),
      textBox_SetAddress_Option(controls.get<QLineEdit>("textBox_SetAddress_Option")),
      textBox_SetAddress_NewAddress(controls.get<QLineEdit>("textBox_SetAddress_NewAddress")),
      button_SetAddress_Set(controls.get<QPushButton>("button_SetAddress_Set"))
{}

void AddressSetting::SetAddressFeature()
{
    for (QWidget* control :
         {static_cast<QWidget*>(textBox_SetAddress_DevType), static_cast<QWidget*>(textBox_SetAddress_SN),
          static_cast<QWidget*>(textBox_SetAddress_Option),
          static_cast<QWidget*>(textBox_SetAddress_NewAddress),
          static_cast<QWidget*>(button_SetAddress_Set)}) {
        control->setEnabled(true);
    }
    if (!PendingActions::take(actions.gbButton_SetAddressAction)) {
        return;
    }

    const auto deviceType = numfmt::parseRegionalInt32(textBox_SetAddress_DevType->text());
    const auto serialNumber = numfmt::parseRegionalInt32(textBox_SetAddress_SN->text());
    const auto option = numfmt::parseRegionalUInt32(textBox_SetAddress_Option->text());
    const auto newAddress = numfmt::parseRegionalUInt32(textBox_SetAddress_NewAddress->text());
    if (!deviceType || !serialNumber || !option || !newAddress) {
        error(QStringLiteral("Please write a decimal number to the fields!"));
        return;
    }
    if (*deviceType < 0) {
        error(QStringLiteral("Device type is <0"));
        return;
    }
    if (*serialNumber < 0) {
        error(QStringLiteral("Serial Number is <0"));
        return;
    }
    if (*option > kMaxByte) {
        error(QStringLiteral("Option Field is >255"));
        return;
    }
    if (*newAddress > kMaxByte) {
        error(QStringLiteral("New Address Field is >255"));
        return;
    }

    const std::string package =
        payload::setAddress(*deviceType, *serialNumber, static_cast<std::uint8_t>(*option),
                            static_cast<std::uint8_t>(*newAddress));
    // A broadcast is not answered, so the frame goes out directly instead of as a transaction.
    link.sendUnanswered(link::kControlStart, link::kBroadcastAddress, package, link.nextSequenceNumber());
    notifier.showMessage(QStringLiteral("Set Address"), QStringLiteral("Package sent!"),
                         MessageIcon::Information);
}

void AddressSetting::error(const QString& text)
{
    notifier.showMessage(QStringLiteral("Set Address Error"), text, MessageIcon::Error);
}

}  // namespace soltara::params
