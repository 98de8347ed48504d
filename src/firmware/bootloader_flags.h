#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace soltara::firmware {

/// The bits of the flag word every bootloader request answers with.
namespace flag {
inline constexpr std::uint32_t kActive = 0x1;       ///< ready for the memory to be cleared
inline constexpr std::uint32_t kCleared = 0x2;      ///< update memory cleared, ready for the download
inline constexpr std::uint32_t kVerified = 0x4;     ///< downloaded application verified, ready to boot
inline constexpr std::uint32_t kUnspecified = 0x8;  ///< any other error
}  // namespace flag

/// The text of the first error a flag word reports, in the device's order of importance ("Firmware
/// Update Error:", the message, the flag word); nothing when it reports none.
std::optional<QString> flagErrorText(std::uint32_t flags);

/// The text of an error that did not come from a flag word.
QString generalErrorText(const QString& text);

}  // namespace soltara::firmware
