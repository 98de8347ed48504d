#pragma once

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>

#include "params/parameter_payloads.h"

namespace soltara::presentation {

/// How an integer entry turns its typed quotient into the value sent.
enum class Rounding {
    HalfEven,    ///< writing to the device
    TowardZero,  ///< building a settings dump
};

/// The 32 bits to send for the text typed into a value entry, clamped to the parameter's limits:
/// an integer entry divides by its factor and rounds, a float entry takes the number as it is.
/// Nothing when the text is not a number, does not fit the type, or the type is not valid
/// (callers tell the last case apart with `limits.type`).
std::optional<std::uint32_t> typedValueToSend(const QString& text, const params::sParLimits& limits,
                                              double factor, Rounding rounding,
                                              const QLocale& locale = QLocale());

/// Whether typed text lies within the limits (range colouring). Nothing when the type is not valid.
std::optional<bool> typedValueWithinLimits(const QString& text, const params::sParLimits& limits,
                                           double factor, const QLocale& locale = QLocale());

}  // namespace soltara::presentation
