/*
 * Loads whole CSV files through LookupTable::load() and checks the outcome, the messages and the
 * records left in the table. The fixture writes the given bytes to a new file and loads it into
 * one table that lives for the whole test, so a second load shows what it leaves of the first. In
 * a record the low byte of word0 is the instruction and the upper 24 bits are field 1, while word1
 * holds field 2: SET_INT;1;5 gives 0x107 and 5.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <memory>

#include "lut/lookup_table.h"

// Lets GoogleTest print a QString as quoted text. It stands outside the anonymous namespace
// because the lookup goes by the argument's own namespace, which is the global one for QString.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using soltara::lut::LookupTable;
using Outcome = LookupTable::LoadOutcome;

namespace {

const QByteArray kTitle = "Instruction;Field 1;Field 2";

class LookupTableFile : public ::testing::Test
{
protected:
    // Writes `bytes` to a file of its own and loads it.
    LookupTable::LoadResult load(const QByteArray& bytes, const QLocale& locale = QLocale::c())
    {
        lastPath = dir.filePath(QStringLiteral("table%1.csv").arg(++fileCount));
        QFile file(lastPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        file.close();
        return table->load(lastPath, locale);
    }

    static QByteArray lines(std::initializer_list<QByteArray> body, const QByteArray& lineEnd = "\r\n")
    {
        QByteArray bytes = kTitle + lineEnd;
        for (const auto& line : body) {
            bytes += line + lineEnd;
        }
        return bytes;
    }

    QTemporaryDir dir;
    QString lastPath;
    int fileCount = 0;
    std::unique_ptr<LookupTable> table = std::make_unique<LookupTable>();
};

}  // namespace

// START with number 0 compiles to two zero words, the same as a cleared record, so only the record
// count tells that it is there. The end record carries the CRC of that one record in word1.
TEST_F(LookupTableFile, StartAndEofLoadAsTwoSealedRecords)
{
    const auto result = load(lines({"TABLE_INFO;START;0", "EOF;;"}));
    EXPECT_EQ(result.outcome, Outcome::Loaded);
    EXPECT_TRUE(result.loaded());
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.statusText, QStringLiteral("Lookup Table loaded successfull"));
    ASSERT_EQ(table->LUT_NrOfRecords(), 2u);
    EXPECT_EQ(table->record(0).word0, 0u);
    EXPECT_EQ(table->record(0).word1, 0u);
    EXPECT_EQ(table->record(1).word0, 0x000000FEu);
    EXPECT_EQ(table->record(1).word1, 0x6904BB59u);
    EXPECT_EQ(table->pageCount(), 1u);
}

TEST_F(LookupTableFile, LineEndsAndABomDoNotChangeTheTable)
{
    struct Variant
    {
        const char* name;
        QByteArray bytes;
    };
    const Variant variants[] = {
        {"CR LF", lines({"SET_INT;1;5", "EOF;;"}, "\r\n")},
        {"LF", lines({"SET_INT;1;5", "EOF;;"}, "\n")},
        {"CR", lines({"SET_INT;1;5", "EOF;;"}, "\r")},
        {"BOM, mixed, no final line end", "\xEF\xBB\xBF" + kTitle + "\rSET_INT;1;5\nEOF;;"},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        const auto result = load(variant.bytes);
        EXPECT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
        ASSERT_EQ(table->LUT_NrOfRecords(), 2u);
        EXPECT_EQ(table->record(0).word0, 0x107u);
        EXPECT_EQ(table->record(1).word0, 0xFEu);
    }
}

// The title must match exactly: another case, a blank at the end or a missing field is refused.
// One BOM is dropped before the comparison, so the file with two still fails on the second.
TEST_F(LookupTableFile, AWrongTitleIsRefusedBeforeAnyLine)
{
    const QByteArray files[] = {
        "",
        "\r\nEOF;;\r\n",
        "instruction;Field 1;Field 2\nEOF;;",
        "Instruction;Field 1;Field 2 \nEOF;;",
        "Instruction;Field 1\nEOF;;",
        "\xEF\xBB\xBF\xEF\xBB\xBF" + kTitle + "\nEOF;;",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        const auto result = load(bytes);
        EXPECT_EQ(result.outcome, Outcome::TitleWrong);
        EXPECT_EQ(result.message,
                  QStringLiteral("The Title of the CSV File must be 'Instruction;Field 1;Field 2'."));
        EXPECT_EQ(result.statusText, QStringLiteral("CSV Title is wrong!"));
    }
}

TEST_F(LookupTableFile, CompileErrorsNameTheFileLine)
{
    const struct
    {
        QByteArray fifthLine;
        const char* message;
    } cases[] = {
        {"TABLE_INFO;BEGIN;0", "Error in Field1 Enummeration on Line 5"},
        {"Wait;TIME;5", "Error in Instruction Enummeration on Line 5"},
        {"SET_INT;3;2.5", "Error in Field2 Conversion on Line 5 (Int32 expected)"},
        {"SET_INT;x;2", "Error in Field1 Conversion on Line 5 (UInt24 expected)"},
        {"SET_FLOAT;3;x", "Error in Field2 Conversion on Line 5 (Float32 expected)"},
        {"WAIT;TIME;-5", "Error in Field2 Conversion on Line 5 (Positive Int32 expected)"},
        {"LIN_RAMP_TIME;5;30", "Error in Field1 Value Range on Line 5 (min Value is 10ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = load(
            lines({"TABLE_INFO;START;1", "LIN_RAMP_TIME;1000;25", "WAIT;TIME;100", c.fifthLine, "EOF;;"}));
        EXPECT_EQ(result.outcome, Outcome::CompileError);
        EXPECT_EQ(result.message, QString::fromUtf8(c.message));
        EXPECT_EQ(result.statusText, QStringLiteral("Error while Enummeration."));
        // The three good lines before the bad one stay counted; the failed line and the EOF after
        // it add nothing.
        EXPECT_EQ(table->LUT_NrOfRecords(), 3u);
    }
}

TEST_F(LookupTableFile, LinesThatCannotBeSplitAndMissingFilesAreReadErrors)
{
    for (const QByteArray& bytes : {lines({"TABLE_INFO;START;0", "STATUS;ENABLE", "EOF;;"}),
                                    lines({"TABLE_INFO;START;0", "", "EOF;;"})}) {
        SCOPED_TRACE(bytes.toStdString());
        const auto result = load(bytes);
        EXPECT_EQ(result.outcome, Outcome::ReadError);
        EXPECT_EQ(result.statusText, QStringLiteral("CSV File read Error!"));
        EXPECT_TRUE(result.message.contains(lastPath)) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("line 3"))) << result.message.toStdString();
    }

    const QString missing = dir.filePath(QStringLiteral("missing.csv"));
    const auto result = table->load(missing, QLocale::c());
    EXPECT_EQ(result.outcome, Outcome::ReadError);
    EXPECT_EQ(result.statusText, QStringLiteral("CSV File read Error!"));
    EXPECT_TRUE(result.message.contains(missing)) << result.message.toStdString();
}

// Only the first two semicolons split. WAIT;FOREVER ignores its field 2, here a;b;c, but SET_INT
// reads 5;6 and finds no Int32.
TEST_F(LookupTableFile, FurtherSemicolonsBelongToFieldTwo)
{
    const auto result = load(lines({"WAIT;FOREVER;a;b;c", "EOF;;"}));
    EXPECT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
    EXPECT_EQ(load(lines({"SET_INT;1;5;6", "EOF;;"})).message,
              QStringLiteral("Error in Field2 Conversion on Line 2 (Int32 expected)"));
}

TEST_F(LookupTableFile, ALineAfterEofIsCompiledButNotSealed)
{
    std::uint32_t crcs[2] = {};
    for (int variant = 0; variant < 2; ++variant) {
        const auto result =
            load(lines({"SET_INT;1;5", "EOF;;", variant == 0 ? "SET_INT;2;6" : "STATUS;ENABLE;"}));
        ASSERT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
        ASSERT_EQ(table->LUT_NrOfRecords(), 3u);
        crcs[variant] = table->record(1).word1;
    }
    // The table still holds the second pass, whose third line STATUS;ENABLE; gives 0x204;
    // SET_INT;2;6 would have given 0x207.
    EXPECT_EQ(table->record(2).word0, 0x204u);
    // Different lines after EOF leave the CRC the same, so it covers just the records before the
    // end record.
    EXPECT_EQ(crcs[0], crcs[1]);
    EXPECT_EQ(crcs[0], soltara::lut::LUT_AddCRC(0xFFFFFFFF, table->record(0)));
}

TEST_F(LookupTableFile, GermanDecimalCommas)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto result = load(lines({"SIN_RAMP_TO;FROM_ACT;27,5", "SET_FLOAT;4;1.000,25", "EOF;;"}), german);
    ASSERT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
    EXPECT_EQ(table->record(0).word1, std::bit_cast<std::uint32_t>(27.5f));
    EXPECT_EQ(table->record(1).word1, std::bit_cast<std::uint32_t>(1000.25f));

    // The dot is the German group separator, and 27.5 is no valid grouping, so the value is
    // refused rather than read as 275.
    EXPECT_EQ(load(lines({"SIN_RAMP_TO;FROM_ACT;27.5", "EOF;;"}), german).message,
              QStringLiteral("Error in Field2 Conversion on Line 2 (Float32 expected)"));
}

TEST_F(LookupTableFile, TheTableHoldsExactly8192LinesAndNeedsAnEof)
{
    QByteArray full = kTitle + "\n";
    // One less than the table holds, 8191 waits, so that the EOF line takes the last record and
    // 8192 / 32 gives 256 full pages.
    for (std::size_t i = 0; i + 1 < LookupTable::kRecords; ++i) {
        full += "WAIT;TIME;1\n";
    }
    full += "EOF;;\n";

    auto result = load(full);
    ASSERT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
    EXPECT_EQ(table->LUT_NrOfRecords(), LookupTable::kRecords);
    EXPECT_EQ(table->record(LookupTable::kRecords - 1).word0, 0xFEu);
    EXPECT_EQ(table->pageCount(), 256u);

    // One line more is refused, although it is a valid EOF, and the count stays at the limit.
    result = load(full + "EOF;;\n");
    EXPECT_EQ(result.outcome, Outcome::TooManyLines);
    EXPECT_EQ(result.message,
              lastPath + QStringLiteral(
                             ": more than 8192 instruction lines; the device's table holds 8192 records."));
    EXPECT_EQ(result.statusText, QStringLiteral("Lookup Table too long!"));
    EXPECT_EQ(table->LUT_NrOfRecords(), LookupTable::kRecords);

    for (const QByteArray& bytes : {kTitle, lines({"TABLE_INFO;START;0", "WAIT;TIME;1"})}) {
        result = load(bytes);
        EXPECT_EQ(result.outcome, Outcome::NoEof);
        EXPECT_EQ(result.message, lastPath + QStringLiteral(": the table has no EOF line to carry its CRC."));
        EXPECT_EQ(result.statusText, QStringLiteral("EOF missing!"));
    }
}

TEST_F(LookupTableFile, AShorterLoadClearsTheRecordsAfterItsLast)
{
    QByteArray longer = kTitle + "\n";
    // 39 lines and the EOF make 40 records, which reach into a second page. Field 2 is -1, all
    // bits set, so a record that is left over stands out against zero.
    for (int i = 0; i < 39; ++i) {
        longer += "SET_INT;7;-1\n";
    }
    longer += "EOF;;\n";
    ASSERT_EQ(load(longer).outcome, Outcome::Loaded);
    ASSERT_EQ(table->pageCount(), 2u);

    ASSERT_EQ(load(lines({"TABLE_INFO;START;0", "WAIT;TIME;3", "EOF;;"})).outcome, Outcome::Loaded);
    EXPECT_EQ(table->LUT_NrOfRecords(), 3u);
    EXPECT_EQ(table->pageCount(), 1u);
    // Three records of eight bytes are in use; the other 29 of the page must be zero.
    EXPECT_EQ(table->pageBytes(0).sliced(3 * 8), QByteArray((32 - 3) * 8, '\0'));
    // A page past pageCount() can still be read in full, as long as it lies within the table.
    EXPECT_EQ(table->pageBytes(1), QByteArray(static_cast<qsizetype>(LookupTable::kPageBytes), '\0'));
}

TEST_F(LookupTableFile, TheExampleTableLoads)
{
    // SOLTARA_SOURCE_DIR must be defined as a string literal, since it is joined with the path at
    // compile time.
    const QString path =
        QStringLiteral(SOLTARA_SOURCE_DIR "/docs/examples/lookup-table-ramp-wait-repeat.csv");
    const auto result = table->load(path, QLocale::c());
    EXPECT_EQ(result.outcome, Outcome::Loaded) << result.message.toStdString();
    EXPECT_GT(table->LUT_NrOfRecords(), 5u);
    EXPECT_EQ(table->record(table->LUT_NrOfRecords() - 1).Instruction(), soltara::lut::code::kEof);
}
