/*
 * Compiles lookup-table lines into two-word records, seals the table with a CRC and cuts it into
 * pages of bytes. LUT_EnummerateAndSave takes one line at a time, writes it to the record at
 * nrOfRecords and advances that count only when the whole line is valid. LUT_AddCRC_ToTable has to
 * run after the last line, because its sum covers the finished records. pageCount and pageBytes
 * then give the size and content for sending, and errorMessage turns an error number from
 * compiling into text for the user.
 */
#include "lut/lookup_table.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "common/crc32.h"
#include "common/number_format.h"

namespace soltara::lut {
namespace {

// The largest value for the 24 bits that Field 1 has in word 0, 16777215.
constexpr std::uint32_t kField1Max = 0xFFFFFF;
constexpr std::int32_t kMinRampTimeMs = 10;

// These numbers leave the class through ErrorNr and come back to errorMessage, so a new one needs
// a case there too. 0 stays free because a full table reports it.
enum Error : std::int32_t {
    kInstructionUnknown = 1,
    kField1Keyword = 2,
    kField2NotInt32 = 3,
    kField1NotUInt24 = 4,
    kField2NotFloat32 = 5,
    kField2NotPositiveInt32 = 6,
    kField1BelowMin = 7,
};

// The keywords in the order the device's tool tries them; their position is not the code (EOF).
struct Keyword
{
    const char* text;
    std::uint8_t code;
};
// The order cannot change the result: the whole text is compared and no text occurs twice.
constexpr std::array<Keyword, 10> kInstructions{{
    {"TABLE_INFO", code::kTableInfo},
    {"SIN_RAMP_TO", code::kSinRampTo},
    {"REPEAT_MARK", code::kRepeatMark},
    {"LIN_RAMP_TIME", code::kLinRampTime},
    {"STATUS", code::kStatus},
    {"WAIT", code::kWait},
    {"SET_FLOAT", code::kSetFloat},
    {"SET_INT", code::kSetInt},
    {"TILL_TEMP_STABLE", code::kTillTempStable},
    {"EOF", code::kEof},
}};

// Field 1 of the keyword instructions: the stored values of the first and the second keyword.
struct Field1Keywords
{
    const char* first;
    const char* second;
    // The first keyword is stored as 0, so only the second needs a value.
    std::uint32_t secondValue;
};

// No value means that Field 1 is not a keyword: LIN_RAMP_TIME, SET_FLOAT and SET_INT take a number
// there, while TILL_TEMP_STABLE and EOF ignore it and store 0.
std::optional<Field1Keywords> field1Keywords(std::uint8_t instruction)
{
    switch (instruction) {
        case code::kTableInfo:
        case code::kRepeatMark:
            return Field1Keywords{"START", "END", 1};
        case code::kSinRampTo:
            return Field1Keywords{"FROM_ACT", "FROM_NOM", 1};
        case code::kStatus:
            // The device reads the enable flag from bit 1 of Field 1.
            return Field1Keywords{"DISABLE", "ENABLE", 2};
        case code::kWait:
            return Field1Keywords{"FOREVER", "TIME", 1};
        default:
            return std::nullopt;
    }
}

// Whole numbers do not depend on the user's region: decimal digits, a sign, blanks around.
std::optional<std::int32_t> wholeNumber(const QString& text)
{
    return numfmt::parseRegionalInt32(text, QLocale::c());
}

// Tables written by hand carry thousands separators ("1.000,5"), so they are accepted here.
std::optional<float> float32(const QString& text, const QLocale& locale)
{
    const auto value = numfmt::parseRegional(text, locale, numfmt::GroupSeparators::Accept);
    // The range is checked before the cast, since narrowing a value beyond the range of float is
    // undefined.
    if (!value || std::fabs(*value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(*value);
}

}  // namespace

std::uint32_t LUT_AddCRC(std::uint32_t CRC, const sLUT_Data_Record& record)
{
    // The result is the start value for the next record, so the sum depends on the order of the
    // words and of the records.
    return CRC32Calc(CRC32Calc(CRC, record.word0), record.word1);
}

std::int32_t LookupTable::LUT_EnummerateAndSave(const QString& Instruction, const QString& Field1,
                                                const QString& Field2, std::int32_t* ErrorNr,
                                                const QLocale& locale)
{
    // ErrorNr may be null; the number then goes to a local that is dropped. On success it is left
    // untouched.
    std::int32_t ignored = 0;
    std::int32_t& error = ErrorNr ? *ErrorNr : ignored;
    // This must come before the record is referenced below: index 8192 lies outside the array.
    if (nrOfRecords >= kRecords) {
        error = 0;
        return 1;
    }

    const Keyword* keyword = nullptr;
    for (const auto& candidate : kInstructions) {
        // The comparison is exact, so "wait" or a keyword with a blank beside it is unknown.
        if (Instruction == QLatin1String(candidate.text)) {
            keyword = &candidate;
            break;
        }
    }
    if (!keyword) {
        error = kInstructionUnknown;
        return 1;
    }
    const std::uint8_t instruction = keyword->code;
    // The line is built directly in the table. After an error the slot may hold half a line, but
    // the count has not moved, and the next call starts by overwriting both words.
    sLUT_Data_Record& record = LUT_Records[nrOfRecords];
    record.word0 = instruction;
    record.word1 = 0;

    std::uint32_t field1 = 0;
    if (const auto keywords = field1Keywords(instruction)) {
        if (Field1 == QLatin1String(keywords->first)) {
            field1 = 0;
        } else if (Field1 == QLatin1String(keywords->second)) {
            field1 = keywords->secondValue;
        } else {
            error = kField1Keyword;
            return 1;
        }
    } else if (instruction == code::kLinRampTime || instruction == code::kSetFloat ||
               instruction == code::kSetInt) {
        const auto number = wholeNumber(Field1);
        if (!number) {
            error = kField1NotUInt24;
            return 1;
        }
        // LIN_RAMP_TIME needs at least 10, the other two at least 0. A negative number therefore
        // ends as kField1BelowMin, not as kField1NotUInt24, and the unsigned cast below sees no
        // negative value.
        if (*number < (instruction == code::kLinRampTime ? kMinRampTimeMs : 0)) {
            error = kField1BelowMin;
            return 1;
        }
        if (static_cast<std::uint32_t>(*number) > kField1Max) {
            error = kField1NotUInt24;
            return 1;
        }
        field1 = static_cast<std::uint32_t>(*number);
    }
    // LIN_RAMP_TIME with 500 (0x1F4) gives 3 | 0x1F400 = 0x0001F403; STATUS with ENABLE gives 4 |
    // 0x200 = 0x204.
    record.word0 = instruction | (field1 << 8);

    switch (instruction) {
        case code::kTableInfo:
        case code::kSetInt: {
            const auto number = wholeNumber(Field2);
            if (!number) {
                error = kField2NotInt32;
                return 1;
            }
            // A negative number keeps its two's complement bits: -1 is stored as 0xFFFFFFFF.
            record.word1 = static_cast<std::uint32_t>(*number);
            break;
        }
        case code::kSinRampTo:
        case code::kLinRampTime:
        case code::kSetFloat: {
            const auto number = float32(Field2, locale);
            if (!number) {
                error = kField2NotFloat32;
                return 1;
            }
            // The bits are copied, not the value converted: 1.0 becomes 0x3F800000, not 1.
            record.word1 = std::bit_cast<std::uint32_t>(*number);
            break;
        }
        case code::kWait:
            if (field1 == 1) {  // TIME; FOREVER has no time
                const auto number = wholeNumber(Field2);
                // 0 is accepted; a negative number and a text that is no number share one error.
                if (!number || *number < 0) {
                    error = kField2NotPositiveInt32;
                    return 1;
                }
                record.word1 = static_cast<std::uint32_t>(*number);
            }
            break;
        // REPEAT_MARK, STATUS, TILL_TEMP_STABLE and EOF accept any Field 2 and leave word 1 at 0.
        // For EOF, LUT_AddCRC_ToTable fills it later.
        default:
            break;
    }

    ++nrOfRecords;
    return 0;
}

bool LookupTable::LUT_AddCRC_ToTable()
{
    // The end record itself is not part of the sum. If it is the very first record, its word 1 is
    // this start value.
    std::uint32_t crc = 0xFFFFFFFF;
    // The loop covers the whole array, not just the compiled records. Unfilled records have code
    // 0, which is not kEof, so a table without an end record runs to the last one and yields
    // false.
    for (auto& record : LUT_Records) {
        if (record.Instruction() == code::kEof) {
            record.word1 = crc;
            return true;
        }
        crc = LUT_AddCRC(crc, record);
    }
    return false;
}

std::uint32_t LookupTable::pageCount() const
{
    // Adding 31 before dividing rounds up: 32 records give 63 / 32 = 1 page, 33 give 64 / 32 = 2,
    // and an empty table gives 0.
    return static_cast<std::uint32_t>((nrOfRecords + kRecordsPerPage - 1) / kRecordsPerPage);
}

QByteArray LookupTable::pageBytes(std::uint32_t page) const
{
    // The limit is the table's capacity, pages 0 to 255, not pageCount: a page behind the compiled
    // records is still returned in full, and only one beyond the table is empty.
    if (page >= kRecords / kRecordsPerPage) {
        return {};
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(kPageBytes));
    const auto appendWord = [&bytes](std::uint32_t word) {
        // Shifting makes the byte order independent of the host: 0x0001F403 becomes 03 F4 01 00.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.append(static_cast<char>((word >> shift) & 0xFF));
        }
    };
    for (std::size_t i = 0; i < kRecordsPerPage; ++i) {
        const auto& record = LUT_Records[page * kRecordsPerPage + i];
        appendWord(record.word0);
        appendWord(record.word1);
    }
    return bytes;
}

QString LookupTable::errorMessage(std::int32_t ErrorNr, int line)
{
    const char* text = nullptr;
    switch (ErrorNr) {
        case kInstructionUnknown:
            text = "Error in Instruction Enummeration on Line %1";
            break;
        case kField1Keyword:
            text = "Error in Field1 Enummeration on Line %1";
            break;
        case kField2NotInt32:
            text = "Error in Field2 Conversion on Line %1 (Int32 expected)";
            break;
        case kField1NotUInt24:
            text = "Error in Field1 Conversion on Line %1 (UInt24 expected)";
            break;
        case kField2NotFloat32:
            text = "Error in Field2 Conversion on Line %1 (Float32 expected)";
            break;
        case kField2NotPositiveInt32:
            text = "Error in Field2 Conversion on Line %1 (Positive Int32 expected)";
            break;
        case kField1BelowMin:
            text = "Error in Field1 Value Range on Line %1 (min Value is 10ms)";
            break;
        // Also reached by 0, the number of a full table, which has no text of its own.
        default:
            return QStringLiteral("Error %1 on Line %2").arg(ErrorNr).arg(line);
    }
    return QString::fromLatin1(text).arg(line);
}

}  // namespace soltara::lut
