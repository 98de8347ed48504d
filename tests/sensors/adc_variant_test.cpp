/*
 * Checks how a device type and hardware version map to an AdcVariant, and which excitation items
 * each variant offers. The lists are checked by position as well as by content, because a choice
 * is identified by its place in the list.
 */
#include "sensors/adc_variant.h"

#include <gtest/gtest.h>

#include <optional>

using namespace soltara::sensors;

TEST(AdcVariant, IdentificationTable)
{
    struct Case
    {
        int type;
        std::optional<int> hardware;  ///< nothing: the version could not be read
        AdcVariant variant;
    };
    // For type 7029 the version decides: 299 gives ADS1247A5V, 300 gives ADS1220, and an unread
    // version gives None. Type 4620 needs no version and stays ADS1247A3V without one.
    const Case cases[] = {
        {4620, 0, AdcVariant::ADS1247A3V},
        {5183, 999, AdcVariant::ADS1247A3V},
        {8361, 1, AdcVariant::ADS1247A3V},
        {9474, 1, AdcVariant::ADS1247A3V},
        {7029, 299, AdcVariant::ADS1247A5V},
        {7029, 300, AdcVariant::ADS1220},
        {3857, 0, AdcVariant::ADS1220},
        {2736, 12, AdcVariant::ADS1220},
        {0, 0, AdcVariant::None},
        {1234, 300, AdcVariant::None},
        {7029, std::nullopt, AdcVariant::None},
        {4620, std::nullopt, AdcVariant::ADS1247A3V},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectAdcVariant(c.type, c.hardware), c.variant)
            << c.type << " " << c.hardware.value_or(-1);
    }
}

TEST(AdcVariant, ExcitationLists)
{
    const auto ads1220 = currentSourceItems(AdcVariant::ADS1220);
    // value() returns an empty string past the end, so a list that is too short fails the
    // comparison instead of being read out of range.
    EXPECT_EQ(ads1220.value(2), "10uA");
    EXPECT_FALSE(ads1220.contains("750uA"));
    EXPECT_EQ(currentSourceItems(AdcVariant::ADS1247A5V), currentSourceItems(AdcVariant::ADS1247A3V));
    EXPECT_EQ(currentSource2Items(AdcVariant::ADS1220).value(5), "AIN3 (IA)");
    EXPECT_EQ(currentSource2Items(AdcVariant::ADS1247A3V).value(4), "AIN2 (IA)");
    EXPECT_TRUE(currentSourceItems(AdcVariant::None).isEmpty());
    EXPECT_EQ(currentSourceItems(AdcVariant::ADS1247A3V).front(), "");
}
