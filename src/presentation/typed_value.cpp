#include "presentation/typed_value.h"

#include <bit>
#include <cmath>
#include <limits>

#include "common/number_format.h"

namespace soltara::presentation {
namespace {

constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

double roundQuotient(double quotient, Rounding rounding)
{
    if (rounding == Rounding::TowardZero) {
        return std::trunc(quotient);
    }
    // Halves go to the even neighbour: 2.5 sends 2, 3.5 sends 4.
    return quotient - std::floor(quotient) == 0.5 ? 2.0 * std::round(quotient / 2.0) : std::round(quotient);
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
        const double quotient = roundQuotient(*number / factor, rounding);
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
        const double value = std::trunc(*number / factor);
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
