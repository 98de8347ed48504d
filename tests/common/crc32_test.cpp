/*
 * Checks the CRC step for one 32-bit word against two fixed values and against a bit-by-bit
 * reference with the polynomial 0x04C11DB7, highest bit first.
 */
#include "common/crc32.h"

#include <gtest/gtest.h>

using soltara::CRC32Calc;

TEST(Crc32, WordWiseValues)
{
    EXPECT_EQ(CRC32Calc(0xFFFFFFFFu, 0u), 0xC704DD7Bu);
    EXPECT_EQ(CRC32Calc(0u, 0u), 0u);
}

TEST(Crc32, TableMatchesBitwiseDefinition)
{
    // The table form against the definition: XOR the word in, then 32 single-bit shifts.
    auto reference = [](std::uint32_t crc, std::uint32_t word) {
        crc ^= word;
        for (int i = 0; i < 32; ++i) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        return crc;
    };
    std::uint32_t fast = 0xFFFFFFFFu;
    std::uint32_t slow = 0xFFFFFFFFu;
    // Both registers carry over from word to word, so the later words also test start values other
    // than all ones.
    for (std::uint32_t word : {0x31323334u, 0x35363738u, 0xDEADBEEFu, 0x00000001u}) {
        fast = CRC32Calc(fast, word);
        slow = reference(slow, word);
        EXPECT_EQ(fast, slow);
    }
}
