/*
 * Exercises the strict hex readers used on device answers: one digit, one field at an offset, and
 * a run of equally wide fields. Unreadable or short text comes back as no value, so it can never
 * be mistaken for a real zero.
 */
#include "link/answer_reader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace soltara::link;

TEST(AnswerReader, DigitsOfEitherCaseAndNothingElse)
{
    EXPECT_EQ(strictHexDigit('0'), 0);
    EXPECT_EQ(strictHexDigit('9'), 9);
    EXPECT_EQ(strictHexDigit('A'), 10);
    EXPECT_EQ(strictHexDigit('f'), 15);
    // The list takes in the neighbours of the digit ranges: '/' and ':' around 0-9, '@' and 'G'
    // around A-F, '`' and 'g' around a-f.
    for (const char c : {'G', 'g', ' ', '\0', '-', '/', ':', '@', '`'}) {
        EXPECT_FALSE(strictHexDigit(c).has_value()) << static_cast<int>(c);
    }
}

TEST(AnswerReader, FieldsAreAllOrNothing)
{
    struct Case
    {
        std::string_view payload;
        std::size_t offset;
        std::size_t digits;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"0001A2b3", 0, 8, 0x0001A2B3u},  {"xx41F40000", 2, 8, 0x41F40000u},
        {"FFFFFFFF", 0, 8, 0xFFFFFFFFu},  {"1", 0, 1, 1u},
        {"0001A2", 0, 8, std::nullopt},    // short
        {"0001 2B3", 0, 8, std::nullopt},  // a blank is no digit
        {"12", 3, 1, std::nullopt},        // past the end
        {"", 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strictHexField(c.payload, c.offset, c.digits), c.value) << c.payload;
    }
    EXPECT_EQ(strictHexFields("0000000100000002", 2, 8), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_FALSE(strictHexFields("000000010000000", 2, 8).has_value()) << "the second value is cut short";
    EXPECT_FALSE(strictHexFields("00000001zzzzzzzz", 2, 8).has_value());
    // Zero fields is a successful read with an empty vector, which a caller can tell from a failed
    // one.
    EXPECT_EQ(strictHexFields("", 0, 8), std::vector<std::uint32_t>{});
    // Found by fuzzing: a count far beyond the payload reserved memory for all of it first.
    EXPECT_FALSE(strictHexFields("00000001", std::numeric_limits<std::size_t>::max() / 4, 8).has_value());
    // 943927344 fields of 8 digits would need 7551418752 characters, against the 8 present.
    EXPECT_FALSE(strictHexFields("00000001", 943927344, 8).has_value());
}
