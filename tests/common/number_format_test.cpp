/*
 * Holds down how numbers become text and text becomes numbers. The regional calls follow a locale,
 * with a decimal comma in German and a point in English; the invariant and INI calls keep the
 * point whatever the default locale is. Text that is not wholly a number in range gives nullopt,
 * not a partial or infinite value. The tests are mostly tables run through both locales, and those
 * about the default locale switch it for the whole process through a guard object.
 */
#include "common/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace soltara::numfmt;

namespace {

// Fixed locales keep the expected texts independent of the machine's settings. The case tables
// store references to these constants, which live longer than the tables.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Runs a test under a default locale and restores the previous one.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous); }

private:
    // Members are initialised before the constructor body runs, and a default-constructed QLocale
    // takes the default of that moment. So this holds the old locale before setDefault replaces
    // it; assigned after that call, it would hold the new one and restore nothing.
    QLocale previous;
};

}  // namespace

// Spaces around the number, a leading plus and an exponent letter in either case are accepted. The
// text must be used up entirely: "12abc" gives nothing, not 12. "1e400" lies beyond the largest
// double, about 1.8e308, and gives nothing, not infinity.
TEST(ParseRegional, EnglishAndGerman)
{
    struct Case
    {
        const QLocale& locale;
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {kEnglish, "0.125", 0.125},
        {kGerman, "0,125", 0.125},
        {kEnglish, "  -25 ", -25.0},
        {kEnglish, "1.5E-05", 1.5e-5},
        {kGerman, "1,5e-05", 1.5e-5},
        {kEnglish, "+3", 3.0},
        // Group separators are never taken: "1.500" typed by a German user is not 1500.
        {kGerman, "1.500", std::nullopt},
        {kGerman, "1.5", std::nullopt},
        {kEnglish, "1,500", std::nullopt},
        {kEnglish, "0,125", std::nullopt},
        {kEnglish, "", std::nullopt},
        {kEnglish, "abc", std::nullopt},
        {kEnglish, "12abc", std::nullopt},
        {kEnglish, "nan", std::nullopt},
        {kEnglish, "inf", std::nullopt},
        {kEnglish, "1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the parser must reach the same double as the compiler does
        // for the literal.
        EXPECT_EQ(parseRegional(QString::fromUtf8(c.text), c.locale), c.expected)
            << c.text << " in " << c.locale.name().toStdString();
    }
}

TEST(ParseRegional, GroupSeparatorsOnlyWhenAsked)
{
    // The default mode refuses this same text; with Accept the point is the German thousands
    // separator and the result is 1500.
    EXPECT_EQ(parseRegional("1.500", kGerman, GroupSeparators::Accept), 1500.0);
    EXPECT_EQ(parseRegional("1,234.5", kEnglish, GroupSeparators::Accept), 1234.5);
    EXPECT_EQ(parseRegional("1.234,5", kGerman, GroupSeparators::Accept), 1234.5);
}

TEST(ParseRegional, SinglePrecisionRange)
{
    // The largest float is about 3.4028e38, so 3.4E38 just fits. 1E39 fits a double but not a
    // float, so a check of the double range alone would let it through as infinity.
    EXPECT_EQ(parseRegionalFloat("3.4E38", kEnglish), 3.4e38f);
    EXPECT_EQ(parseRegionalFloat("0,1", kGerman), 0.1f);
    EXPECT_FALSE(parseRegionalFloat("1E39", kEnglish));
    EXPECT_FALSE(parseRegionalFloat("-1E39", kEnglish));
}

// The German default is there to catch a parser that follows it: such a parser would take "0,125"
// and refuse "0.125", the reverse of what is expected.
TEST(ParseInvariant, PointOnlyWhateverTheUserLocale)
{
    DefaultLocale german(kGerman);
    EXPECT_EQ(parseInvariant("0.125"), 0.125);
    // The point is a decimal point here, so this is 25 and not 25000.
    EXPECT_EQ(parseInvariant("25.000"), 25.0);
    EXPECT_EQ(parseInvariant("1.5E-05"), 1.5e-5);
    EXPECT_FALSE(parseInvariant("0,125"));
    EXPECT_FALSE(parseInvariant("1,500"));
    EXPECT_FALSE(parseInvariant("?"));
}

// Each text goes through the signed and the unsigned parser. -1 fits only the signed type,
// 2147483648 (2^31) only the unsigned one, and 4294967296 (2^32) neither, so all three show that
// overflow is refused and not wrapped.
TEST(ParseRegional, DecimalIntegers)
{
    struct Case
    {
        const QLocale& locale;
        const char* text;
        std::optional<std::int32_t> signedValue;
        std::optional<std::uint32_t> unsignedValue;
    };
    const Case cases[] = {
        {kEnglish, " 1000 ", 1000, 1000u},
        {kGerman, "+5", 5, 5u},
        {kEnglish, "-1", -1, std::nullopt},
        {kEnglish, "-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {kEnglish, "2147483648", std::nullopt, 2147483648u},
        {kEnglish, "4294967295", std::nullopt, 4294967295u},
        {kEnglish, "4294967296", std::nullopt, std::nullopt},
        // Integers only: no fraction, no exponent, no group separator.
        {kEnglish, "1.5", std::nullopt, std::nullopt},
        {kGerman, "1,0", std::nullopt, std::nullopt},
        {kEnglish, "1e3", std::nullopt, std::nullopt},
        {kEnglish, "1,000", std::nullopt, std::nullopt},
        {kGerman, "1.000", std::nullopt, std::nullopt},
        {kEnglish, "0x10", std::nullopt, std::nullopt},
        {kEnglish, "", std::nullopt, std::nullopt},
        {kEnglish, "12abc", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(parseRegionalInt32(text, c.locale), c.signedValue) << c.text;
        EXPECT_EQ(parseRegionalUInt32(text, c.locale), c.unsignedValue) << c.text;
    }
}

// Large numbers get no group separators. A value that rounds to zero loses its minus sign, so
// -0.001 with 2 decimals is "0.00". A negative count of decimals acts as 0: 1.5 with -1 gives "2".
TEST(FormatFixed, DecimalsSeparatorAndSign)
{
    struct Case
    {
        double value;
        int decimals;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {2.05, 2, "2.05", "2,05"},
        {205 * 0.01, 2, "2.05", "2,05"},
        {25.0, 0, "25", "25"},
        {0.125, 3, "0.125", "0,125"},
        {1234567.891, 1, "1234567.9", "1234567,9"},
        {-3.14159, 3, "-3.142", "-3,142"},
        {-0.001, 2, "0.00", "0,00"},
        {1.5, -1, "2", "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals, kEnglish), c.english) << c.value;
        EXPECT_EQ(formatFixed(c.value, c.decimals, kGerman), c.german) << c.value;
    }
}

// digits counts significant digits, and trailing zeros are dropped. The exponent form begins when
// the decimal exponent is below -4 or reaches digits: 0.0001 stays plain and 0.00001 becomes
// 1E-05; with 15 digits, 123456789012345 has exponent 14 and stays plain, while 1e15 becomes
// 1E+15. Rounding to 15 digits also turns 0.1 + 0.2, which is 0.30000000000000004, into 0.3.
TEST(FormatGeneral, LikePrintfG)
{
    struct Case
    {
        double value;
        int digits;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {0.125, 15, "0.125", "0,125"},
        {1.5e-5, 15, "1.5E-05", "1,5E-05"},
        {25.000, 15, "25", "25"},
        {0.0001, 15, "0.0001", "0,0001"},
        {0.00001, 15, "1E-05", "1E-05"},
        {123456789012345.0, 15, "123456789012345", "123456789012345"},
        {1e15, 15, "1E+15", "1E+15"},
        {-2.5e100, 15, "-2.5E+100", "-2,5E+100"},
        {0.1 + 0.2, 15, "0.3", "0,3"},
        {12.3, 7, "12.3", "12,3"},
        {16777216.0, 7, "1.677722E+07", "1,677722E+07"},
        {1234567.0, 7, "1234567", "1234567"},
        {0.0, 7, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, c.digits, kEnglish), c.english) << c.value;
        EXPECT_EQ(formatGeneral(c.value, c.digits, kGerman), c.german) << c.value;
    }
}

TEST(FormatGeneral, FloatAndDoublePrecision)
{
    EXPECT_EQ(formatGeneralFloat(0.1f, kEnglish), "0.1");
    // The float nearest to 0.1 is about 0.10000000149. The 15 digits of the double form show the
    // difference, which the float form rounds away, so a float widened to double first prints
    // differently.
    EXPECT_EQ(formatGeneralDouble(static_cast<double>(0.1f), kEnglish), "0.100000001490116");
    EXPECT_EQ(formatGeneralFloat(23.456f, kGerman), "23,456");
}

// The words for non-finite values are the same in both locales and for a fixed number of decimals
// as well.
TEST(FormatGeneral, NonFiniteValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatGeneralDouble(nan, kGerman), "NAN");
    EXPECT_EQ(formatGeneralFloat(static_cast<float>(inf), kEnglish), "INF");
    EXPECT_EQ(formatGeneralDouble(-inf, kEnglish), "-INF");
    EXPECT_EQ(formatFixed(nan, 2, kEnglish), "NAN");
    EXPECT_EQ(formatIni(nan), "NAN");
}

TEST(FormatIni, PointAndNoGroupsUnderAnyLocale)
{
    DefaultLocale german(kGerman);
    EXPECT_EQ(formatIni(0.125), "0.125");
    EXPECT_EQ(formatIni(25.0), "25");
    EXPECT_EQ(formatIni(1.5e-5), "1.5E-05");
    EXPECT_EQ(formatIni(1234567.25), "1234567.25");
    // And the round trip through a German text box.
    EXPECT_EQ(formatGeneralDouble(*parseInvariant("0.125")), "0,125");
    // parseRegional gets no locale here and so takes the German default set by the guard, while
    // formatIni ignores it. The value typed with a comma is stored with a point.
    EXPECT_EQ(formatIni(*parseRegional("0,125")), "0.125");
}

// Halves go towards positive infinity, so 2.5 gives 3 but -2.5 gives -2.
TEST(Round, HalfUpAtTheGivenDigits)
{
    EXPECT_DOUBLE_EQ(Round(205 / 100.0, 2), 2.05);
    EXPECT_DOUBLE_EQ(Round(2.5, 0), 3.0);
    EXPECT_DOUBLE_EQ(Round(-2.5, 0), -2.0);
    EXPECT_DOUBLE_EQ(Round(1.23456, 3), 1.235);
    // The digit count is capped at 8, so 12 acts like 8. The value has 9 decimals to make this
    // visible: 8 digits give 1.23456789, while 12 would keep the final 1.
    EXPECT_DOUBLE_EQ(Round(1.234567891, 12), Round(1.234567891, 8));
    // A negative count acts as 0 and gives 8; rounding to thousands would give 0.
    EXPECT_DOUBLE_EQ(Round(7.6, -3), 8.0);
}
