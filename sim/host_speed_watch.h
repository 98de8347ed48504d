#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soltara::sim {

/// Tells which speed the program sent the bytes of a read at, from its terminal speed sampled
/// around the device's reads, and garbles them as a UART at the device's speed would receive them.
/// The program may switch its speed between two reads, so bytes read now were sent at the speed
/// seen after the previous read or at one seen around this read: they pass whole when the device's
/// speed is one of these. So a device thread held up across a correct switch garbles nothing, and
/// a program that keeps the wrong speed is garbled from its first byte.
class HostSpeedWatch
{
public:
    /// A new port: the program's speed when it was plugged in.
    void restart(std::uint32_t hostSpeed);
    /// The program's speed just before and just after one read of the device.
    void sampled(std::uint32_t before, std::uint32_t after);

    bool mayHaveSentAt(std::uint32_t speed) const;
    /// What the device at `deviceSpeed` receives of `bytes` from this read.
    std::string receive(std::string_view bytes, std::uint32_t deviceSpeed) const;

private:
    std::uint32_t previous_ = 0;  ///< just after the previous read
    std::uint32_t before_ = 0;
    std::uint32_t after_ = 0;
};

}  // namespace soltara::sim
