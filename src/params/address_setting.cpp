/*
 * Checks the four typed address fields and sends them to the bus as one broadcast package. The
 * "Set" button only raises a flag; SetAddressFeature() acts on it in a later pass, so parsing and
 * sending happen in that pass. The first check that fails shows its message and ends the pass with
 * nothing sent.
 */
#include "params/address_setting.h"

#include <stdexcept>

#include "common/notifier.h"
#include "common/number_format.h"
#include "common/request_flag.h"
#include "link/device_link.h"
#include "link/frame_codec.h"
#include "link/usb_link.h"
#include "params/parameter_payloads.h"

namespace soltara::params {
namespace {

constexpr std::uint32_t kMaxByte = 255;

}  // namespace

AddressSetting::AddressSetting(link::DeviceLink& deviceLink, Notifier& userNotifier)
    : link(deviceLink), notifier(userNotifier)
{}

void AddressSetting::SetAddressFeature(const AddressFields& typed)
{
    // Leaves before any field is parsed, so unfinished typing raises no messages while nothing is
    // requested.
    if (!takeRequest(requested_)) {
        return;
    }

    const auto deviceType = numfmt::parseRegionalInt32(typed.deviceType);
    const auto serialNumber = numfmt::parseRegionalInt32(typed.serialNumber);
    const auto option = numfmt::parseRegionalUInt32(typed.option);
    const auto newAddress = numfmt::parseRegionalUInt32(typed.newAddress);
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
    // The package carries the option and the new address as one byte each. Without these two
    // checks the casts below would turn 256 into 0 and 257 into 1.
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
    // The message confirms only that the frame was handed over; with no answer to a broadcast, it
    // cannot tell whether a device took the address.
    notifier.showMessage(QStringLiteral("Set Address"), QStringLiteral("Package sent!"),
                         MessageIcon::Information);
}

void AddressSetting::error(const QString& text)
{
    notifier.showMessage(QStringLiteral("Set Address Error"), text, MessageIcon::Error);
}

}  // namespace soltara::params
