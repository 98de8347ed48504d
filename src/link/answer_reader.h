#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace soltara::link {

// Strict readers of answer payloads. Unlike the lenient field decoders of the frame codec, which read
// a non-hex character as 0, they refuse what they cannot read, so that garbage from a device is a
// failure and never a plausible value. Upper- and lower-case digits are both hex digits.

/// The value of one hex digit, or nothing.
std::optional<std::uint8_t> strictHexDigit(char c);

/// The number written by the `digits` characters at `offset`, or nothing when the payload is shorter
/// or one of them is not a hex digit.
std::optional<std::uint32_t> strictHexField(std::string_view payload, std::size_t offset, std::size_t digits);

/// `count` fields of `digits` characters each, back to back from the start, or nothing when any of
/// them is missing or malformed.
std::optional<std::vector<std::uint32_t>> strictHexFields(std::string_view payload, std::size_t count,
                                                          std::size_t digits);

}  // namespace soltara::link
