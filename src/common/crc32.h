#pragma once

#include <cstdint>

namespace soltara {

/// Feeds one 32-bit word into a CRC-32 (polynomial 0x04C11DB7, MSB first, no reflection, no final XOR).
/// This is what the device's word-oriented CRC unit computes; start with 0xFFFFFFFF.
std::uint32_t CRC32Calc(std::uint32_t CRC, std::uint32_t Data);

}  // namespace soltara
