#pragma once

#include <cstdint>

namespace soltara::sim {

/// Device status byte of "?DS".
enum class DeviceStatus : std::uint8_t {
    Init = 0,
    Ready = 1,
    Run = 2,
    Error = 3,
    Bootloader = 4,
    Resetting = 5
};

}  // namespace soltara::sim
