/*
 * Checks the lookup from an error number to its text: shared texts, single texts, and the "..."
 * that numbers without a text give.
 */
#include "presentation/error_texts.h"

#include <gtest/gtest.h>

using soltara::presentation::GetErrorText;

TEST(ErrorTexts, KnownRangesAndGaps)
{
    for (int number = 1; number <= 10; ++number) {
        EXPECT_EQ(GetErrorText(number), "Processor Error:\nMCU system malfunction");
    }
    EXPECT_EQ(GetErrorText(0), "No Error");
    EXPECT_EQ(GetErrorText(21), "Parameter Error:\nInternal parameter system malfunction");
    EXPECT_EQ(GetErrorText(183), "Communication Watchdog");
    EXPECT_EQ(GetErrorText(187), "LDD DAC SPI readback failed");
    EXPECT_TRUE(GetErrorText(164).contains(QStringLiteral("acknowledge,\u2026)")));

    // These lie before, between and after the known numbers, so a range stretched by one, for
    // example past 187 to 188, is noticed.
    const int gaps[] = {-1,  13,  19,  34,  35,  38,  49,  54,  59,  62,  99,  111, 119, 124,
                        129, 135, 136, 145, 149, 154, 159, 166, 169, 174, 177, 179, 188, 100000};
    for (int number : gaps) {
        EXPECT_EQ(GetErrorText(number), "...") << number;
    }
}
