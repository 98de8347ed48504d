#pragma once

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>

// Number texts as the user and the files see them. Typed and remote values are read with the
// user's regional decimal separator and never with group separators, so that a German "1.500"
// meant as 1.5 cannot silently become 1500. INI files always use "." and no group separator.
namespace soltara::numfmt {

enum class GroupSeparators { Reject, Accept };

/// Reads a number typed by the user (or received remotely) with the locale's decimal separator.
/// An exponent is accepted; NaN and infinities are not numbers here.
std::optional<double> parseRegional(const QString& text, const QLocale& locale = QLocale(),
                                    GroupSeparators groups = GroupSeparators::Reject);

/// As parseRegional, but the value must fit a single-precision float.
std::optional<float> parseRegionalFloat(const QString& text, const QLocale& locale = QLocale());

/// Reads a decimal integer typed by the user: the locale's signs, no decimal separator, no exponent,
/// no group separators. Nothing when it is not such a number or does not fit 32 bits.
std::optional<std::int32_t> parseRegionalInt32(const QString& text, const QLocale& locale = QLocale());

/// As parseRegionalInt32 for an unsigned value; a negative number is not one.
std::optional<std::uint32_t> parseRegionalUInt32(const QString& text, const QLocale& locale = QLocale());

/// Reads a number stored in an INI file: "." as decimal separator, no group separator.
std::optional<double> parseInvariant(const QString& text);

/// The value rounded to `decimals` places, written with exactly that many, without group separators.
QString formatFixed(double value, int decimals, const QLocale& locale = QLocale());

/// C's "%.<significantDigits>G" with the locale's decimal separator: shortest form without
/// trailing zeros, exponent form (upper-case E, sign, at least two digits) when the decimal
/// exponent is below -4 or at least the precision.
QString formatGeneral(double value, int significantDigits, const QLocale& locale = QLocale());

/// General format of a double: at most 15 significant digits.
QString formatGeneralDouble(double value, const QLocale& locale = QLocale());

/// General format of a single-precision float: at most 7 significant digits.
QString formatGeneralFloat(float value, const QLocale& locale = QLocale());

/// General format with 15 digits, "." and no group separator, as INI files hold numbers.
QString formatIni(double value);

/// floor(value * 10^digits + 0.5) / 10^digits; digits is kept within 0..8.
double Round(double value, int digits);

}  // namespace soltara::numfmt
