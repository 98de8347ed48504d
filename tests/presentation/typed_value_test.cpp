/*
 * Tests the conversion between typed text and the raw word a device takes, and the check of that
 * text against limits. For integers, the text is parsed in a given locale, divided by the entry's
 * factor, rounded and then clamped; floats skip factor and rounding. The range check divides and
 * cuts, but reports instead of clamping. The main concern is decimal factors such as 0.1, which
 * doubles cannot hold exactly. Text that is no number, or limits without a type, give no value to
 * send.
 */
#include "presentation/typed_value.h"

#include "presentation/binding_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <set>

using namespace soltara::presentation;
using soltara::params::sParLimits;

namespace {

// The limits hold raw words, so a negative bound is stored in two's complement: -1000 becomes
// 0xFFFFFC18.
sParLimits integerLimits(std::int32_t min, std::int32_t max)
{
    return {sParLimits::kInteger, static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)};
}

sParLimits floatLimits(float min, float max)
{
    return {sParLimits::kFloat, std::bit_cast<std::uint32_t>(min), std::bit_cast<std::uint32_t>(max)};
}

// Passed explicitly to each conversion, so the tests do not depend on the default locale of the
// process.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

}  // namespace

TEST(TypedValueToSend, IntegerEntries)
{
    const auto wide = integerLimits(-1000, 1000);
    struct Case
    {
        const char* text;
        double factor;
        Rounding rounding;
        sParLimits limits;
        std::optional<std::int32_t> sent;
    };
    // With factor 0.1, "12.3" becomes 123 steps. Halves go to the even neighbour, so 2.5 gives 2
    // and 3.5 gives 4. A number beyond the limits is clamped, as 5000 is to 1000, but 3000000000
    // does not fit 32 signed bits and is rejected before that.
    const Case cases[] = {
        {"1.6", 1, Rounding::HalfEven, wide, 2},
        {"1.6", 1, Rounding::TowardZero, wide, 1},
        {"2.5", 1, Rounding::HalfEven, wide, 2},
        {"3.5", 1, Rounding::HalfEven, wide, 4},
        {"-2.5", 1, Rounding::HalfEven, wide, -2},
        {"-1", 1, Rounding::TowardZero, wide, -1},
        {"12.3", 0.1, Rounding::HalfEven, wide, 123},
        {"2.05", 0.01, Rounding::HalfEven, wide, 205},
        {"5000", 1, Rounding::HalfEven, wide, 1000},
        {"-5000", 1, Rounding::HalfEven, wide, -1000},
        {"7", 1, Rounding::HalfEven, integerLimits(10, 5), 10},  // min above max: always the minimum
        {"abc", 1, Rounding::HalfEven, wide, std::nullopt},
        {"", 1, Rounding::HalfEven, wide, std::nullopt},
        {"3000000000", 1, Rounding::HalfEven, wide, std::nullopt},
        {"1", 1, Rounding::HalfEven, sParLimits{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto sent = typedValueToSend(c.text, c.limits, c.factor, c.rounding, kEnglish);
        // A fatal check, because the expected value is dereferenced below whenever something was
        // sent.
        ASSERT_EQ(sent.has_value(), c.sent.has_value()) << c.text;
        if (sent) {
            EXPECT_EQ(static_cast<std::int32_t>(*sent), *c.sent) << c.text;
        }
    }
}

TEST(TypedValueToSend, FloatEntries)
{
    const auto limits = floatLimits(-40.0f, 150.0f);
    EXPECT_EQ(typedValueToSend("25.5", limits, 1000, Rounding::HalfEven, kEnglish),
              std::bit_cast<std::uint32_t>(25.5f))
        << "the factor is not applied to floats";
    // 1000 is a valid float, so it is clamped to the maximum of 150.
    EXPECT_EQ(typedValueToSend("1e3", limits, 1, Rounding::HalfEven, kEnglish),
              std::bit_cast<std::uint32_t>(150.0f));
    // A German locale reads the comma as the decimal sign and gives the same bits as "25.5" above.
    EXPECT_EQ(typedValueToSend("25,5", limits, 1, Rounding::HalfEven, QLocale(QLocale::German)),
              std::bit_cast<std::uint32_t>(25.5f));
    // Beyond the largest float, about 3.4e38, there is no value at all, not the clamped maximum.
    EXPECT_FALSE(typedValueToSend("1e39", limits, 1, Rounding::HalfEven, kEnglish));
}

TEST(TypedValueWithinLimits, RangeColouring)
{
    // Integer limits count in steps of the factor: at 0.1, "10" is 100 steps and just fits.
    const auto integer = integerLimits(0, 100);
    EXPECT_EQ(typedValueWithinLimits("100", integer, 1, kEnglish), true);
    EXPECT_EQ(typedValueWithinLimits("101", integer, 1, kEnglish), false);
    EXPECT_EQ(typedValueWithinLimits("100.9", integer, 1, kEnglish), true) << "the fraction is cut off";
    EXPECT_EQ(typedValueWithinLimits("abc", integer, 1, kEnglish), false);
    EXPECT_EQ(typedValueWithinLimits("10", integer, 0.1, kEnglish), true);
    EXPECT_EQ(typedValueWithinLimits("10.1", integer, 0.1, kEnglish), false) << "101 steps of 0.1";
    EXPECT_EQ(typedValueWithinLimits("0.0", integerLimits(0, 100), 0.1, kEnglish), true);
    // Plain double division of 0.7 by 0.1 gives slightly less than 7, and cutting that to 6 would
    // reject the minimum itself.
    EXPECT_EQ(typedValueWithinLimits("0.7", integerLimits(7, 100), 0.1, kEnglish), true) << "the minimum";
    EXPECT_EQ(typedValueWithinLimits("1.0", integer, 0.01, kEnglish), true);
    EXPECT_EQ(typedValueWithinLimits("1.01", integer, 0.01, kEnglish), false);
    const auto real = floatLimits(-1.5f, 1.5f);
    EXPECT_EQ(typedValueWithinLimits("1.5", real, 1, kEnglish), true);
    EXPECT_EQ(typedValueWithinLimits("1.6", real, 1, kEnglish), false);
    // Without limits there is no verdict. The empty optional is distinct from false, so the caller
    // can leave its marking alone.
    EXPECT_FALSE(typedValueWithinLimits("1", sParLimits{}, 1, kEnglish).has_value());
}

// Exact decimal multiples of every factor the binding table uses give exactly that multiple, in both
// roundings and in the range colouring; decimal halves go to the even neighbour.
TEST(TypedValueToSend, DecimalMultiplesOfTheTableFactorsAreExact)
{
    // Decimal places of each factor, written out here rather than derived from the factor itself.
    const std::map<double, int> placesOf = {{1.0, 0}, {0.1, 1}, {0.01, 2}};
    // Collected from the table, so a new factor is tested without a change here. If its decimal
    // places are not listed above, the assertion in the loop stops the test.
    std::set<double> factors;
    for (const BindingEntry& entry : bindingTable()) {
        if (entry.hasTextBox()) {
            factors.insert(entry.Factor);
        }
    }
    ASSERT_FALSE(factors.empty());
    // The text of k x 10^-places, built from digits alone.
    auto decimalText = [](std::int64_t k, int places, const char* tail = "") {
        // Padding to one digit more than the places leaves a digit before the point: 7 with two
        // places becomes "007" and then "0.07". The sign is added last, so it does not upset the
        // padding.
        QString digits = QString::number(k < 0 ? -k : k).rightJustified(places + 1, QLatin1Char('0'));
        if (places > 0) {
            digits.insert(digits.size() - places, QLatin1Char('.'));
        }
        return (k < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1String(tail);
    };
    // Wide enough for every k below, so clamping cannot hide a wrong result, and still within 32
    // signed bits.
    const auto wide = integerLimits(-2000000000, 2000000000);
    for (const double factor : factors) {
        ASSERT_TRUE(placesOf.contains(factor)) << "a factor without a known answer: " << factor;
        const int places = placesOf.at(factor);
        for (const std::int64_t k : {7, -7, 205, 1234567, -99999, 2000000000}) {
            const QString text = decimalText(k, places);
            SCOPED_TRACE(text.toStdString() + " with factor " + std::to_string(factor));
            // Cutting is the stricter of the two: a quotient a hair below k would yield k - 1,
            // while rounding to the nearest would cover it up.
            for (const Rounding rounding : {Rounding::TowardZero, Rounding::HalfEven}) {
                const auto sent = typedValueToSend(text, wide, factor, rounding, kEnglish);
                ASSERT_TRUE(sent.has_value());
                EXPECT_EQ(static_cast<std::int32_t>(*sent), k);
            }
            // Minimum and maximum are both k, so a result that is off by one step in either
            // direction is out of range.
            const auto exactly = integerLimits(static_cast<std::int32_t>(k), static_cast<std::int32_t>(k));
            EXPECT_EQ(typedValueWithinLimits(text, exactly, factor, kEnglish), std::optional<bool>(true));
        }
        // Halves: "k.5" in the factor's unit.
        for (const auto& [k, even] : {std::pair{3, 4}, {2, 2}, {-3, -4}, {-2, -2}}) {
            // The tail adds half a step. For k = 3 and one decimal place, "0.3" becomes "0.35",
            // which is 3.5 steps of 0.1; without places the text is "3.5".
            const QString text = decimalText(k, places, places > 0 ? "5" : ".5");
            SCOPED_TRACE(text.toStdString() + " with factor " + std::to_string(factor));
            EXPECT_EQ(static_cast<std::int32_t>(
                          *typedValueToSend(text, wide, factor, Rounding::HalfEven, kEnglish)),
                      even);
            // The same text cut towards zero drops the half, so -3.5 steps give -3, where the even
            // rule gives -4.
            EXPECT_EQ(static_cast<std::int32_t>(
                          *typedValueToSend(text, wide, factor, Rounding::TowardZero, kEnglish)),
                      k);
        }
    }
    // Just below a multiple stays below it when cut towards zero.
    EXPECT_EQ(static_cast<std::int32_t>(
                  *typedValueToSend("0.69999999999", wide, 0.1, Rounding::TowardZero, kEnglish)),
              6);
}
