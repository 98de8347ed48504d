#pragma once

#include <QString>

namespace soltara::link {

/// The identification string a supported device answers to "?IF".
inline constexpr char ExpectedFirmwareId[] = "6240-RGB SW G01     ";

/// Firmware versions travel as v = version x 100.
enum class FirmwareClass { Supported, UpdateOnly, TooOld, TooNew };

FirmwareClass classifyFirmware(unsigned v);

/// The status text for an unsupported version (empty for a supported one). The version is
/// always written with a point, whatever the user's regional settings.
QString firmwareVersionMessage(unsigned v);

}  // namespace soltara::link
