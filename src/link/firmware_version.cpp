/*
 * Sorts a firmware version into four bands and words the status text for the three that are not
 * supported.
 */
#include "link/firmware_version.h"

#include "common/number_format.h"

namespace soltara::link {

FirmwareClass classifyFirmware(unsigned v)
{
    // Both ends of a band belong to it: 200 and 209 are supported, 199 is good for an update only.
    if (v >= 200 && v <= 209) {
        return FirmwareClass::Supported;
    }
    if (v >= 70 && v <= 199) {
        return FirmwareClass::UpdateOnly;
    }
    // Only values below 70 or above 209 get here, so one comparison decides: 69 is too old, 210
    // too new.
    return v < 70 ? FirmwareClass::TooOld : FirmwareClass::TooNew;
}

QString firmwareVersionMessage(unsigned v)
{
    // A `v` of 199 is written as "1.99".
    const QString version = QString::asprintf("%02.2f", numfmt::Round(v / 100.0, 2));
    switch (classifyFirmware(v)) {
        case FirmwareClass::Supported:
            return {};
        case FirmwareClass::UpdateOnly:
            return QStringLiteral(
                       "The Device Firmware V %1 is too old. Please update the Device Firmware by using "
                       "this Software or use an older Service Software version!")
                .arg(version);
        case FirmwareClass::TooOld:
            return QStringLiteral(
                       "The Device Firmware V %1 is too old. Please use an older Service Software version!")
                .arg(version);
        case FirmwareClass::TooNew:
            return QStringLiteral(
                       "The Device Firmware V %1 is too new. Please use an newer Service Software version!")
                .arg(version);
    }
    return {};
}

}  // namespace soltara::link
