#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace soltara::lut {

/// One compiled instruction: word 0 holds the instruction code (bits 0-7) and Field 1 (bits 8-31),
/// word 1 Field 2 (an int32 or the bit pattern of a float; in the end record the table CRC). Both
/// travel little-endian.
struct sLUT_Data_Record
{
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;

    std::uint8_t Instruction() const { return static_cast<std::uint8_t>(word0 & 0xFF); }
    std::uint32_t Field1() const { return word0 >> 8; }
};

/// Instruction codes.
namespace code {
inline constexpr std::uint8_t kTableInfo = 0;
inline constexpr std::uint8_t kSinRampTo = 1;
inline constexpr std::uint8_t kRepeatMark = 2;
inline constexpr std::uint8_t kLinRampTime = 3;
inline constexpr std::uint8_t kStatus = 4;
inline constexpr std::uint8_t kWait = 5;
inline constexpr std::uint8_t kSetFloat = 6;
inline constexpr std::uint8_t kSetInt = 7;
inline constexpr std::uint8_t kTillTempStable = 8;
inline constexpr std::uint8_t kEof = 0xFE;
}  // namespace code

/// Feeds one record (word 0, then word 1) into the table CRC.
std::uint32_t LUT_AddCRC(std::uint32_t CRC, const sLUT_Data_Record& record);

/// The lookup table the device runs: 8192 records, compiled from a lookup-table file, sealed with the
/// CRC of the records before its end record, and cut into pages of 32 records for the download.
class LookupTable
{
public:
    static constexpr std::size_t kRecords = 8192;
    static constexpr std::size_t kRecordsPerPage = 32;
    static constexpr std::size_t kPageBytes = kRecordsPerPage * 8;

    /// How a load ended.
    /// Refused: the file was not read, the table stays as it was (a download sends it).
    enum class LoadOutcome { Loaded, TitleWrong, CompileError, ReadError, TooManyLines, NoEof, Refused };
    struct LoadResult
    {
        LoadOutcome outcome = LoadOutcome::ReadError;
        /// What the message box says ("Error in Field1 Enummeration on Line 5", the system's
        /// description of a read failure naming the file, ...); empty when loaded.
        QString message;
        /// What the status text says ("Lookup Table loaded successfull", "CSV Title is wrong!",
        /// "Error while Enummeration.", "CSV File read Error!", ...).
        QString statusText;

        bool loaded() const { return outcome == LoadOutcome::Loaded; }
    };

    /// Reads and compiles a lookup-table file; numbers in Field 2 are read in `locale`'s format.
    /// Never writes beyond the table; a refused file leaves `LUT_NrOfRecords` at the lines accepted.
    LoadResult load(const QString& path, const QLocale& locale);
    /// The same for a file's bytes already read; `name` names it in messages.
    LoadResult loadBytes(const QByteArray& bytes, const QString& name, const QLocale& locale);

    /// Compiles one line into record `LUT_NrOfRecords`: 0 and the count advanced, or 1 with the error
    /// number (1 to 7) in `ErrorNr`. Refuses when the table is full: 1 with `ErrorNr` 0, which no line
    /// error uses.
    std::int32_t LUT_EnummerateAndSave(const QString& Instruction, const QString& Field1,
                                       const QString& Field2, std::int32_t* ErrorNr, const QLocale& locale);
    /// Stores the CRC of the records before the first end record in that record's word 1; false when
    /// the table has no end record.
    bool LUT_AddCRC_ToTable();

    std::uint32_t LUT_NrOfRecords() const { return nrOfRecords; }
    const sLUT_Data_Record& record(std::size_t index) const { return LUT_Records.at(index); }
    /// The number of pages the compiled records take (rounded up).
    std::uint32_t pageCount() const;
    /// Page `page` as the download sends it: 256 bytes, each record's words least significant byte first.
    QByteArray pageBytes(std::uint32_t page) const;

    /// The message of error `ErrorNr` for the file line `line`.
    static QString errorMessage(std::int32_t ErrorNr, int line);

private:
    std::array<sLUT_Data_Record, kRecords> LUT_Records{};
    std::uint32_t nrOfRecords = 0;
};

}  // namespace soltara::lut
