/*
 * Checks the text lines made from raw 32-bit values and from limits, under a US and a German
 * default locale, which must give identical output.
 */
#include "params/control_tool.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace soltara::params;

namespace {

sParLimits limitsOf(std::uint8_t type, std::uint32_t min, std::uint32_t max)
{
    sParLimits limits;
    limits.type = type;
    limits.min = min;
    limits.max = max;
    return limits;
}

}  // namespace

// The lines follow C's printf in the C locale whatever the user's region: "%E" and "%d".
TEST(ControlToolLines, LikePrintfInTheCLocale)
{
    struct Case
    {
        QString got;
        const char* expected;
    };
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        // The lines are built inside the loop because each call formats under the default locale
        // of that moment; built once outside, the German one would go untested. One bit pattern is
        // read two ways: 0xC2C80000 is -100 as a float and -1027080192 as a signed integer.
        const Case cases[] = {
            {valueLine(0x3F800000), "Float: 1.000000E+00, Int: 1065353216"},
            {valueLine(0xC2C80000), "Float: -1.000000E+02, Int: -1027080192"},
            {valueLine(0x00000001), "Float: 1.401298E-45, Int: 1"},
            {valueLine(0x00000000), "Float: 0.000000E+00, Int: 0"},
            {valueLine(0x7F800000), "Float: INF, Int: 2139095040"},
            {valueLine(0xFFFFFFFF), "Float: -NAN, Int: -1"},
            {limitsLine(limitsOf(1, static_cast<std::uint32_t>(-10), 10)), "Int: -10, 10"},
            {limitsLine(limitsOf(0, 0xC2C80000, 0x42C80000)), "Float: -1.000000E+02, 1.000000E+02"},
            {limitsLine(limitsOf(2, 0, 0)), "Unknown Type"},
            {limitsLine(limitsOf(255, 0, 0)), "Unknown Type"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.got.toStdString(), c.expected) << locale.name().toStdString();
        }
    }
    // The default locale is shared by the whole process, so it is set back for tests that run
    // later.
    QLocale::setDefault(QLocale::c());
}
