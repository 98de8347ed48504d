/*
 * Pins the text protocol from both sides: the request strings built from ids, instances and
 * values, and the parsers that turn answer strings back into numbers. Numbers travel as
 * fixed-width upper-case hex, so a field is found by its position and a missing digit makes the
 * answer unusable. Parsers return an empty optional for such input and raise no error. No device
 * or link takes part.
 */
#include "params/parameter_payloads.h"

#include <gtest/gtest.h>

#include <bit>

using namespace soltara::params;

TEST(ParameterPayloads, Layouts)
{
    struct Case
    {
        std::string got;
        std::string expected;
    };
    // A parameter id takes eight digits, an instance two and a value eight, so -1 becomes
    // FFFFFFFF. VexaCom ids take four: 1000 is 03E8 and 6051 is 17A3. The several-parameter read
    // puts a two-digit count before its address pairs.
    const Case cases[] = {
        {payload::readParameter(0x01020047, 1), "?PR0102004701"},
        {payload::writeParameter(0x01020047, 1, -1), "PS0102004701FFFFFFFF"},
        {payload::writeParameter(0x01020047, 3, std::bit_cast<std::int32_t>(1.5f)), "PS01020047033FC00000"},
        {payload::readLimits(0x00030091, 2), "?PL0003009102"},
        {payload::readSeveral({{0x01020047, 1}, {0x0101001A, 2}}),
         "?PX02010200470101010"
         "01A02"},
        {payload::readSeveral({}), "?PX00"},
        {payload::deviceStatus(), "?DS"},
        {payload::reset(), "RS"},
        {payload::uniqueId(), "?ID"},
        {payload::readVexa(1000, 1), "?VR03E801"},
        {payload::writeVexa(6051, 1, 1), "VS17A30100000001"},
        {payload::readVexaLimits(100, 1), "?VL006401"},
        {payload::describeVexa(101, 1), "?VM006501"},
        {payload::setAddress(2000, 1234, 0, 5), "SA000007D0000004D20005"},
        {payload::setAddress(0x7FFFFFFF, 12345, 255, 254), "SA7FFFFFFF00003039FFFE"},
        // Instances keep their low 8 bits, VexaCom ids their low 16 bits.
        {payload::readParameter(0x01020047, 0x101), "?PR0102004701"},
        {payload::readVexa(0x123456, 1), "?VR345601"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    // Fifty addresses of 8 + 2 digits follow "?PX" and the two-digit count, which makes 505
    // characters.
    EXPECT_EQ(payload::readSeveral(std::vector<ParameterAddress>(50, {1, 1})).size(), 10u * 50 + 5);
}

TEST(ParameterAnswers, Parsing)
{
    EXPECT_EQ(answer::value("0000ABCD"), 0xABCDu);
    EXPECT_EQ(answer::value("0000abcd"), 0xABCDu);
    EXPECT_EQ(answer::status("FF"), 255);
    EXPECT_EQ(answer::uniqueId("0001000200030004000500ab"), "0001-0002-0003-0004-0005-00AB");

    // Two digits give the type, then come minimum and maximum with eight each: 01 is integer,
    // FFFFFF9C is -100 and 00000064 is 100. In the float answer below, the same fields hold float
    // bits, so C2C80000 is -100.0f.
    const auto integer = answer::limits("01FFFFFF9C00000064");
    ASSERT_TRUE(integer);
    EXPECT_TRUE(integer->isInteger());
    EXPECT_EQ(static_cast<std::int32_t>(integer->min), -100);
    EXPECT_EQ(static_cast<std::int32_t>(integer->max), 100);
    const auto real = answer::limits("00C2C8000042C80000");
    ASSERT_TRUE(real);
    EXPECT_TRUE(real->isFloat());
    EXPECT_EQ(std::bit_cast<float>(real->min), -100.0f);
    EXPECT_EQ(std::bit_cast<float>(real->max), 100.0f);

    // The type sits in the first two digits and the value after 28 skipped characters. Text behind
    // the value is ignored, hence the tail.
    const std::string description = "01" + std::string(28, 'x') + "0000002A" + "tail";
    const auto parsed = answer::vexaDescription(description);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->type, 1);
    EXPECT_EQ(parsed->value, 42u);
}

TEST(ParameterAnswers, ShortOrGarbledAnswersGiveNothing)
{
    // This is the shortest complete description, 38 characters, so cutting it to 37 below loses
    // the last digit of the value.
    const std::string description = "01" + std::string(28, 'x') + "0000002A";
    EXPECT_EQ(answer::value("0000ABC"), std::nullopt);
    // Length alone is not enough: this text has eight characters, but a space among them. Signs
    // and a "0x" prefix, which common number parsers accept, must fail too.
    EXPECT_EQ(answer::value("0000AB C"), std::nullopt);
    EXPECT_EQ(answer::value("+01"), std::nullopt);
    EXPECT_EQ(answer::value(""), std::nullopt);
    EXPECT_EQ(answer::status("F"), std::nullopt);
    EXPECT_EQ(answer::status("G0"), std::nullopt);
    EXPECT_EQ(answer::uniqueId("0001000200030004000500A"), std::nullopt);
    EXPECT_EQ(answer::uniqueId("00010002000300040005-0AB"), std::nullopt);
    EXPECT_FALSE(answer::limits("01FFFFFF9C0000006"));
    EXPECT_FALSE(answer::limits("0xFFFFFF9C00000064"));
    EXPECT_FALSE(answer::vexaDescription("01"));
    EXPECT_FALSE(answer::vexaDescription(description.substr(0, 37)));
    EXPECT_FALSE(answer::vexaDescription("0G" + description.substr(2)));
}
