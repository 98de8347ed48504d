#include "presentation/typed_value.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "common/number_format.h"

namespace soltara::presentation {
namespace {

constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

/// A number as the decimal it was typed as: mantissa x 10^exponent.
struct Decimal
{
    std::int64_t mantissa;
    int exponent;
};

/// The decimal of at most 15 significant digits nearest to `value`, without trailing zeros: for a
/// number typed with up to 15 digits (all a double keeps), exactly the digits typed.
Decimal toDecimal(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);  // [-]d.dddddddddddddde[+-]XX
    std::int64_t mantissa = 0;
    const char* at = text;
    const bool negative = *at == '-';
    if (negative) {
        ++at;
    }
    for (; *at != 'e'; ++at) {
        if (*at >= '0' && *at <= '9') {
            mantissa = mantissa * 10 + (*at - '0');
        }
    }
    Decimal decimal{negative ? -mantissa : mantissa, std::atoi(at + 1) - 14};
    while (decimal.mantissa != 0 && decimal.mantissa % 10 == 0) {
        decimal.mantissa /= 10;
        ++decimal.exponent;
    }
    return decimal;
}

/// value x 10^exponent, or nothing when it does not fit 64 bits.
std::optional<std::int64_t> scaled(std::int64_t value, int exponent)
{
    for (int i = 0; i < exponent; ++i) {
        if (__builtin_mul_overflow(value, std::int64_t{10}, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

/// value / factor rounded as asked, computed on the decimals typed, so that a value that is an exact
/// decimal multiple of the factor gives that multiple (0.7 / 0.1 is 7, not 6.999...).
double roundedQuotient(double value, double factor, Rounding rounding)
{
    const Decimal number = toDecimal(value);
    const Decimal divisor = toDecimal(factor);
    const int shift = number.exponent - divisor.exponent;
    const auto numerator = scaled(number.mantissa, std::max(shift, 0));
    const auto denominator = scaled(divisor.mantissa, std::max(-shift, 0));
    if (!numerator || !denominator || *denominator <= 0) {
        // Too far from 1 for 64 bits: far outside any parameter's range, or far below one step,
        // where double arithmetic decides as well as decimals would.
        const double quotient = value / factor;
        return rounding == Rounding::TowardZero ? std::trunc(quotient) : std::nearbyint(quotient);
    }
    std::int64_t quotient = *numerator / *denominator;  // toward zero
    if (rounding == Rounding::HalfEven) {
        // Distances to the step below (toward zero) and to the step above.
        const std::int64_t below = std::abs(*numerator % *denominator);
        const std::int64_t above = *denominator - below;
        // Halves go to the even neighbour: 2.5 sends 2, 3.5 sends 4.
        if (below > above || (below == above && quotient % 2 != 0)) {
            quotient += *numerator < 0 ? -1 : 1;
        }
    }
    return static_cast<double>(quotient);
}

}  // namespace

std::optional<std::uint32_t> typedValueToSend(const QString& text, const params::sParLimits& limits,
                                              double factor, Rounding rounding, const QLocale& locale)
{
    if (limits.isInteger()) {
        const auto number = numfmt::parseRegional(text, locale);
        if (!number) {
            return std::nullopt;
        }
        const double quotient = roundedQuotient(*number, factor, rounding);
        if (!std::isfinite(quotient) || quotient < kInt32Min || quotient > kInt32Max) {
            return std::nullopt;
        }
        auto value = static_cast<std::int32_t>(quotient);
        const auto min = static_cast<std::int32_t>(limits.min);
        const auto max = static_cast<std::int32_t>(limits.max);
        if (value > max) {
            value = max;
        }
        if (value < min) {
            value = min;
        }
        return static_cast<std::uint32_t>(value);
    }
    if (limits.isFloat()) {
        auto value = numfmt::parseRegionalFloat(text, locale);
        if (!value) {
            return std::nullopt;
        }
        const float min = std::bit_cast<float>(limits.min);
        const float max = std::bit_cast<float>(limits.max);
        if (*value > max) {
            value = max;
        }
        if (*value < min) {
            value = min;
        }
        return std::bit_cast<std::uint32_t>(*value);
    }
    return std::nullopt;
}

std::optional<bool> typedValueWithinLimits(const QString& text, const params::sParLimits& limits,
                                           double factor, const QLocale& locale)
{
    if (limits.isInteger()) {
        const auto number = numfmt::parseRegional(text, locale);
        if (!number) {
            return false;
        }
        const double value = roundedQuotient(*number, factor, Rounding::TowardZero);
        return value >= static_cast<std::int32_t>(limits.min) &&
               value <= static_cast<std::int32_t>(limits.max);
    }
    if (limits.isFloat()) {
        const auto value = numfmt::parseRegionalFloat(text, locale);
        if (!value) {
            return false;
        }
        return *value >= std::bit_cast<float>(limits.min) && *value <= std::bit_cast<float>(limits.max);
    }
    return std::nullopt;
}

}  // namespace soltara::presentation
