/*
 * Runs formatDeviceValue over a table of raw 32-bit device values and compares both results, the
 * text and the tag, with expected strings. A display rule is one row, named in the failure output.
 */
#include "presentation/value_format.h"

#include <gtest/gtest.h>

#include <bit>

#include "params/parameter_payloads.h"

using namespace soltara::presentation;
using soltara::params::sParLimits;

namespace {

// Float rows pass the value as its bit pattern, as the formatter takes raw bits: 0.5f goes in as
// 0x3F000000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace

TEST(FormatDeviceValue, DisplayRules)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        const char* what;
        std::uint8_t type;
        std::uint32_t raw;
        // Scales the value (205 × 0.01 gives 2.05), but -1 takes the reciprocal of a float: 0.5
        // becomes 2.
        double factor;
        int nbDeci;
        const QLocale& locale;
        const char* text;
        // For floats the tag isn't rounded to nbDeci: 23.456 at one decimal shows "23.5" and keeps
        // "23.456". NaN leaves it empty.
        const char* tag;
    };
    const Case cases[] = {
        {"negative integer", sParLimits::kInteger, 0xFFFFFF9C, 1, 1, english, "-100.0", "-100.0"},
        {"regional integer", sParLimits::kInteger, 0xFFFFFF9C, 1, 1, german, "-100,0", "-100,0"},
        {"version", sParLimits::kInteger, 0x000000CD, 0.01, 2, english, "2.05", "2.05"},
        {"watchdog in general form", sParLimits::kInteger, 123, 0.1, -1, german, "12,3", "12,3"},
        {"NaN", sParLimits::kFloat, 0x7FC00000, 1, 3, english, "NA", ""},
        {"reciprocal", sParLimits::kFloat, bits(0.5f), -1, 3, english, "2.000", "2"},
        {"millionths", sParLimits::kFloat, bits(0.0001f), 1000000, 2, english, "100.00", "100"},
        {"float general", sParLimits::kFloat, bits(23.456f), 1, -1, german, "23,456", "23,456"},
        {"float fixed", sParLimits::kFloat, bits(23.456f), 1, 1, english, "23.5", "23.456"},
        {"no valid type", sParLimits::kInvalid, 5, 1, 0, english, "Typ Err", "Typ Err"},
        {"unknown type", 7, 5, 1, 0, english, "Typ Err", "Typ Err"},
    };
    for (const auto& c : cases) {
        const auto shown = formatDeviceValue(c.type, c.raw, c.factor, c.nbDeci, c.locale);
        EXPECT_EQ(shown.text, c.text) << c.what;
        EXPECT_EQ(shown.tag, c.tag) << c.what;
    }
}
