#include "common/crc32.h"

#include <array>

namespace soltara {
namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7u;

// Byte table of the polynomial: a word is four MSB-first byte steps.
constexpr std::array<std::uint32_t, 256> makeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint32_t CRC32Calc(std::uint32_t CRC, std::uint32_t Data)
{
    std::uint32_t crc = CRC ^ Data;
    for (int i = 0; i < 4; ++i) {
        crc = (crc << 8) ^ kTable[crc >> 24];
    }
    return crc;
}

}  // namespace soltara
