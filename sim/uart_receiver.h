#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soltara::sim {

/// What a UART set to `receiveBaud` makes of `sent`, written back to back at `sendBaud` with 8 data
/// bits, no parity and 1 stop bit, the line idle before and after. It waits for a falling edge,
/// samples each bit in its middle and hunts for the next start bit from the middle of the stop bit,
/// as common UARTs do. A byte whose stop bit reads low (a framing error) arrives as 0, as Linux
/// delivers it on a port in raw mode. Equal speeds give `sent` unchanged.
std::string uartReceive(std::string_view sent, std::uint32_t sendBaud, std::uint32_t receiveBaud);

}  // namespace soltara::sim
