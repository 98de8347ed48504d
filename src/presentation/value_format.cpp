/*
 * Turns the 32 raw bits of a device value into the label text and the tag, choosing the reading of
 * the bits by the parameter type.
 */
#include "presentation/value_format.h"

#include <bit>
#include <cmath>

#include "common/number_format.h"
#include "params/parameter_payloads.h"

namespace soltara::presentation {

using params::sParLimits;

ShownValue formatDeviceValue(std::uint8_t type, std::uint32_t raw, double factor, int nbDeci,
                             const QLocale& locale)
{
    if (type == sParLimits::kInteger) {
        // The bits are read as signed: 0xFFFFFFFF is -1, and with factor 0.1 shows as -0.1.
        const double shown = factor * static_cast<double>(static_cast<std::int32_t>(raw));
        const QString text = nbDeci < 0 ? numfmt::formatGeneralDouble(shown, locale)
                                        : numfmt::formatFixed(shown, nbDeci, locale);
        return {text, text};
    }
    if (type == sParLimits::kFloat) {
        const float value = std::bit_cast<float>(raw);
        if (std::isnan(value)) {
            return {QStringLiteral("NA"), QString()};
        }
        // A negative factor shows the reciprocal scaled by its size, e.g. a period as a frequency.
        const double product =
            factor < 0 ? -factor / static_cast<double>(value) : static_cast<double>(value) * factor;
        // With factor -1000 a value of 4 gives 1000 / 4 = 250.
        const auto shown = static_cast<float>(product);
        const QString text = nbDeci < 0 ? numfmt::formatGeneralFloat(shown, locale)
                                        : numfmt::formatFixed(static_cast<double>(shown), nbDeci, locale);
        // The tag ignores nbDeci, so readers of the tag do not get the label's rounding.
        return {text, numfmt::formatGeneralFloat(shown, locale)};
    }
    return {QStringLiteral("Typ Err"), QStringLiteral("Typ Err")};
}

}  // namespace soltara::presentation
