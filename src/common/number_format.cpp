/*
 * Converts between numbers and text for a given locale. The readers trim the text, let QLocale
 * parse it and then apply their own range checks, returning nothing rather than a clipped value.
 * The fixed format is written by QLocale, while the general format is produced without a locale
 * and gets its decimal separator afterwards. Each function works on its own copy of the locale, so
 * the caller's number options are neither used nor changed.
 */
#include "common/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace soltara::numfmt {
namespace {

constexpr int kDoubleDigits = 15;
constexpr int kFloatDigits = 7;

// Names as C's %G and %F print them; callers that show "NA" for a missing value decide that first.
QString nonFiniteText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Expects text without group separators: every point in it is taken for the decimal one.
QString withDecimalPoint(QString text, const QString& decimalPoint)
{
    if (decimalPoint != QLatin1String(".")) {
        text.replace(QLatin1Char('.'), decimalPoint);
    }
    return text;
}

}  // namespace

std::optional<double> parseRegional(const QString& text, const QLocale& locale, GroupSeparators groups)
{
    QLocale reader(locale);
    // With a German locale "1.500" is refused under Reject and read as 1500 under Accept.
    reader.setNumberOptions(groups == GroupSeparators::Reject ? QLocale::RejectGroupSeparator
                                                              : QLocale::DefaultNumberOptions);
    bool ok = false;
    const double value = reader.toDouble(text.trimmed(), &ok);
    // QLocale can read words such as "inf" and "nan" successfully, so a good parse alone is not
    // enough.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> parseRegionalFloat(const QString& text, const QLocale& locale)
{
    const auto value = parseRegional(text, locale);
    if (!value) {
        return std::nullopt;
    }
    // A value such as 1e39 is finite as a double but becomes infinite here, which the next check
    // catches. Lost precision is accepted: 0.1 is simply rounded to the nearest float.
    const auto single = static_cast<float>(*value);
    if (!std::isfinite(single)) {
        return std::nullopt;
    }
    return single;
}

std::optional<std::int32_t> parseRegionalInt32(const QString& text, const QLocale& locale)
{
    QLocale reader(locale);
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const qlonglong value = reader.toLongLong(text.trimmed(), &ok);
    // The 64-bit reading leaves room to detect overflow: 2147483648 parses, then fails this check
    // instead of wrapping to a negative number.
    if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> parseRegionalUInt32(const QString& text, const QLocale& locale)
{
    QLocale reader(locale);
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // Read as signed: an unsigned reading of "-1" may wrap instead of failing.
    const qlonglong value = reader.toLongLong(text.trimmed(), &ok);
    if (!ok || value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<double> parseInvariant(const QString& text) { return parseRegional(text, QLocale::c()); }

QString formatFixed(double value, int decimals, const QLocale& locale)
{
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    QLocale writer(locale);
    writer.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = writer.toString(value, 'f', std::max(decimals, 0));
    // A value that rounds to zero is shown as zero, not as "-0.00".
    const QString minus = writer.negativeSign();
    // With two decimals, -0.004 is written as "-0.00"; its digits are all zero, so "0.00" is
    // returned. -0.006 gives "-0.01" and keeps its sign. The test runs on the finished text
    // because only that shows the result of rounding.
    if (text.startsWith(minus)) {
        const QString digits = text.mid(minus.size());
        const bool allZero = std::all_of(digits.begin(), digits.end(),
                                         [&](QChar c) { return !c.isDigit() || c == QLatin1Char('0'); });
        if (allZero) {
            text = digits;
        }
    }
    return text;
}

QString formatGeneral(double value, int significantDigits, const QLocale& locale)
{
    if (!std::isfinite(value)) {
        return nonFiniteText(value);
    }
    // to_chars is locale-independent and follows %g exactly (precision 0 counts as 1).
    char buffer[64];
    // At most 17 digits plus sign, point, leading zeros and exponent fit easily into the 64
    // characters, so the result's error code is not consulted.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::general,
                                      std::clamp(significantDigits, 1, 17));
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // The text is finite here, so the only "e" is the exponent mark: 1234567 with 3 digits becomes
    // "1.23E+06".
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return withDecimalPoint(text, locale.decimalPoint());
}

QString formatGeneralDouble(double value, const QLocale& locale)
{
    return formatGeneral(value, kDoubleDigits, locale);
}

QString formatGeneralFloat(float value, const QLocale& locale)
{
    // Widening exposes digits the float never held: 0.1f becomes 0.100000001490116 at 15 digits,
    // but 7 digits give "0.1" again.
    return formatGeneral(static_cast<double>(value), kFloatDigits, locale);
}

QString formatIni(double value) { return formatGeneral(value, kDoubleDigits, QLocale::c()); }

double Round(double value, int digits)
{
    const double scale = std::pow(10.0, std::clamp(digits, 0, 8));
    // Halves go towards positive infinity, not away from zero: with 0 digits, 2.5 gives 3 and -2.5
    // gives -2.
    return std::floor(value * scale + 0.5) / scale;
}

}  // namespace soltara::numfmt
