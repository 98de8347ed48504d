#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace soltara::sim {

/// Reads `digits` hex digits at `pos`; nothing when one is missing or not a hex digit. Unlike the
/// program's lenient decoders, the device refuses a malformed request instead of guessing.
std::optional<std::uint32_t> hexField(std::string_view text, std::size_t pos, std::size_t digits);

}  // namespace soltara::sim
