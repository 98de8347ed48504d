/*
 * Drives LookupTable in memory, one step below the CSV file: lines that are already split become
 * records, the first end record is sealed with a CRC, and the records are read back as pages. A
 * compile call returns 0 and adds a record, or returns 1 and reports a code through its error
 * pointer without raising the count. Where codes are checked, that variable starts at -1, which is
 * no code, so a call that fails without writing it shows.
 */
#include "lut/lookup_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "common/crc32.h"

void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << bytes.toHex(' ').toStdString(); }

using soltara::lut::LookupTable;

namespace {

// Float fields are stored in word1 as their bit pattern, so the expected words are compared
// exactly, without a tolerance.
constexpr std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

struct CompileCase
{
    const char* instruction;
    const char* field1;
    const char* field2;
    // The codes as the rows below use them: 1 unknown instruction, 2 unknown name in field 1, 3
    // field 2 no Int32, 4 field 1 no UInt24, 5 field 2 no Float32, 6 field 2 negative or no
    // number, 7 field 1 out of range.
    std::int32_t error;  // 0: compiles
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
};

}  // namespace

TEST(LookupTableCompile, LinesBecomeRecordsOrTheFirstErrorInFieldOrder)
{
    // Blanks around a number are dropped, so " 10 " gives 10 * 256 + 3 = 0x00000A03, but names
    // must match exactly, case and blanks included. Field 1 is judged first: 1.5 with x reports 4,
    // not 5, and -1 with abc reports 7. Field 2 is ignored where the instruction has no use for
    // it, as in STATUS;DISABLE;x.
    const CompileCase cases[] = {
        {"STATUS", "ENABLE", "", 0, 0x00000204, 0},
        {"STATUS", "DISABLE", "x", 0, 0x00000004, 0},
        {"LIN_RAMP_TIME", "16777215", "20", 0, 0xFFFFFF03, bits(20.0f)},
        {"LIN_RAMP_TIME", " 10 ", "-0.5", 0, 0x00000A03, bits(-0.5f)},
        {"LIN_RAMP_TIME", "16777216", "20", 4},
        {"LIN_RAMP_TIME", "9", "20", 7},
        {"LIN_RAMP_TIME", "-5", "20", 7},
        {"LIN_RAMP_TIME", "1.5", "x", 4},
        {"LIN_RAMP_TIME", "", "20", 4},
        {"LIN_RAMP_TIME", "100", "abc", 5},
        {"WAIT", "TIME", "1500", 0, 0x00000105, 1500},
        {"WAIT", "TIME", "-1", 6},
        {"WAIT", "TIME", "", 6},
        {"WAIT", "FOREVER", "soon", 0, 0x00000005, 0},
        {"SET_INT", "5", "abc", 3},
        {"SET_INT", "5", "2147483648", 3},
        {"SET_INT", "-1", "5", 7},
        {"SET_INT", "99999999999", "5", 4},
        {"SET_INT", " +16777215 ", " -2 ", 0, 0xFFFFFF07, 0xFFFFFFFE},
        {"SET_FLOAT", "5", "abc", 5},
        {"SET_FLOAT", "5", "inf", 5},
        {"SET_FLOAT", "5", "1e39", 5},
        {"SET_FLOAT", "-1", "abc", 7},
        {"SET_FLOAT", "0", "-1.5e3", 0, 0x00000006, bits(-1500.0f)},
        {"SIN_RAMP_TO", "FROM_NOM", "30", 0, 0x00000101, bits(30.0f)},
        {"SIN_RAMP_TO", "FROM_ACT", "", 5},
        {"TABLE_INFO", "END", "-7", 0, 0x00000100, 0xFFFFFFF9},
        {"TABLE_INFO", "END", "1.5", 3},
        {"TABLE_INFO", "MIDDLE", "abc", 2},
        {"TABLE_INFO", "START ", "0", 2},
        {"table_info", "START", "0", 1},
        {" TABLE_INFO", "START", "0", 1},
        {"", "", "", 1},
        {"REPEAT_MARK", "END", "junk", 0, 0x00000102, 0},
        {"REPEAT_MARK", "end", "", 2},
        {"TILL_TEMP_STABLE", "x", "y", 0, 0x00000008, 0},
        {"EOF", "x", "y", 0, 0x000000FE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.instruction) + ";" + c.field1 + ";" + c.field2);
        auto table = std::make_unique<LookupTable>();
        std::int32_t error = -1;
        const auto returned =
            table->LUT_EnummerateAndSave(QString::fromUtf8(c.instruction), QString::fromUtf8(c.field1),
                                         QString::fromUtf8(c.field2), &error, QLocale::c());
        if (c.error == 0) {
            EXPECT_EQ(returned, 0);
            EXPECT_EQ(table->LUT_NrOfRecords(), 1u);
            EXPECT_EQ(table->record(0).word0, c.word0);
            EXPECT_EQ(table->record(0).word1, c.word1);
        } else {
            EXPECT_EQ(returned, 1);
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(table->LUT_NrOfRecords(), 0u);
        }
    }
}

// The same text changes meaning with the locale: 1,5 is 1.5 in German and an error in C, where the
// comma groups digits, as in 1,000.5.
TEST(LookupTableCompile, Float32FieldsFollowTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct
    {
        const char* field2;
        const QLocale locale;
        std::int32_t error;
        float value;
    } cases[] = {
        {"1,5", german, 0, 1.5f}, {"1.000,5", german, 0, 1000.5f}, {" -2,5e1 ", german, 0, -25.0f},
        {"1.5", german, 5, 0.0f}, {"1,5", QLocale::c(), 5, 0.0f},  {"1,000.5", QLocale::c(), 0, 1000.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field2) + " in " + c.locale.name().toStdString());
        auto table = std::make_unique<LookupTable>();
        std::int32_t error = -1;
        const auto returned = table->LUT_EnummerateAndSave(QStringLiteral("SET_FLOAT"), QStringLiteral("1"),
                                                           QString::fromUtf8(c.field2), &error, c.locale);
        EXPECT_EQ(returned, c.error == 0 ? 0 : 1);
        if (c.error == 0) {
            EXPECT_EQ(table->record(0).word1, bits(c.value));
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(LookupTableCompile, AFailedLineIsOverwrittenByTheNextAndAFullTableRefuses)
{
    auto table = std::make_unique<LookupTable>();
    std::int32_t error = -1;
    ASSERT_EQ(table->LUT_EnummerateAndSave("SET_INT", "3", "x", &error, QLocale::c()), 1);
    ASSERT_EQ(table->LUT_EnummerateAndSave("STATUS", "ENABLE", "", &error, QLocale::c()), 0);
    // The failed line did not raise the count, so the next one takes record 0, and its two words
    // carry nothing of SET_INT;3;x.
    EXPECT_EQ(table->record(0).word0, 0x204u);
    EXPECT_EQ(table->record(0).word1, 0u);

    while (table->LUT_NrOfRecords() < LookupTable::kRecords) {
        ASSERT_EQ(table->LUT_EnummerateAndSave("WAIT", "TIME", "1", &error, QLocale::c()), 0);
    }
    // Reset, so that the 0 below is known to come from the call. A full table returns 1 like a bad
    // line, and error 0 tells the two apart.
    error = -1;
    EXPECT_EQ(table->LUT_EnummerateAndSave("WAIT", "TIME", "1", &error, QLocale::c()), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(table->LUT_NrOfRecords(), LookupTable::kRecords);
    EXPECT_EQ(table->pageCount(), LookupTable::kRecords / LookupTable::kRecordsPerPage);
}

TEST(LookupTableCrc, CoversTheRecordsBeforeTheFirstEndRecord)
{
    // Pins the CRC of a single word first, so that a failure further down points to the words
    // covered and not to CRC32Calc().
    EXPECT_EQ(soltara::CRC32Calc(0xFFFFFFFF, 0), 0xC704DD7Bu);

    auto table = std::make_unique<LookupTable>();
    // An empty table has no end record to carry the CRC.
    EXPECT_FALSE(table->LUT_AddCRC_ToTable());
    std::int32_t error = 0;
    // The first entry spells out std::array; the element type is deduced from it, and the other
    // braces are converted to that type.
    for (const auto& [instruction, field1, field2] :
         {std::array{"SET_INT", "1", "5"}, {"EOF", "", ""}, {"SET_INT", "2", "6"}, {"EOF", "", ""}}) {
        ASSERT_EQ(table->LUT_EnummerateAndSave(instruction, field1, field2, &error, QLocale::c()), 0);
    }
    ASSERT_TRUE(table->LUT_AddCRC_ToTable());
    // word0 goes in before word1, and the outer call starts from the CRC that the inner one
    // returns.
    const std::uint32_t expected = soltara::CRC32Calc(soltara::CRC32Calc(0xFFFFFFFF, 0x107), 5);
    EXPECT_EQ(table->record(1).word1, expected);
    EXPECT_EQ(soltara::lut::LUT_AddCRC(0xFFFFFFFF, table->record(0)), expected);
    EXPECT_EQ(table->record(3).word1, 0u) << "only the first end record is sealed";
}

TEST(LookupTablePages, CountRoundsUpAndBytesAreLittleEndianWords)
{
    auto table = std::make_unique<LookupTable>();
    EXPECT_EQ(table->pageCount(), 0u);
    std::int32_t error = 0;
    ASSERT_EQ(table->LUT_EnummerateAndSave("SET_INT", "1193046", "-2", &error, QLocale::c()), 0);
    ASSERT_EQ(table->LUT_EnummerateAndSave("SET_FLOAT", "1", "1", &error, QLocale::c()), 0);
    EXPECT_EQ(table->pageCount(), 1u);

    const QByteArray page = table->pageBytes(0);
    ASSERT_EQ(page.size(), static_cast<qsizetype>(LookupTable::kPageBytes));
    // 1193046 is 0x123456, so word0 is 0x12345607 and its low byte 07 comes first; -2 follows as
    // fe ff ff ff. The second record is 0x00000106 and 1.0f, which is 0x3F800000.
    EXPECT_EQ(page.first(16), QByteArray::fromHex("07563412feffffff0601000000"
                                                  "00803f"));
    EXPECT_EQ(page.sliced(16), QByteArray(page.size() - 16, '\0'));

    // 32 records fill the first page exactly, and the one after them opens a second.
    while (table->LUT_NrOfRecords() < 32) {
        ASSERT_EQ(table->LUT_EnummerateAndSave("EOF", "", "", &error, QLocale::c()), 0);
    }
    EXPECT_EQ(table->pageCount(), 1u);
    ASSERT_EQ(table->LUT_EnummerateAndSave("EOF", "", "", &error, QLocale::c()), 0);
    EXPECT_EQ(table->pageCount(), 2u);
    EXPECT_EQ(table->pageBytes(1).first(8), QByteArray::fromHex("fe00000000000000"));

    const auto lastPage =
        static_cast<std::uint32_t>(LookupTable::kRecords / LookupTable::kRecordsPerPage - 1);
    EXPECT_EQ(table->pageBytes(lastPage).size(), static_cast<qsizetype>(LookupTable::kPageBytes));
    // A page number past the table gives an empty array, not a page of zeros.
    EXPECT_TRUE(table->pageBytes(lastPage + 1).isEmpty());
}
