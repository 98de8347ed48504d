/*
 * Turns a table file into a compiled and sealed table. load reads the bytes under a size limit and
 * passes them to loadBytes, which decodes them, splits them into lines, checks the title and gives
 * each instruction line to LUT_EnummerateAndSave, then seals the result with LUT_AddCRC_ToTable. A
 * failure up to the title check leaves the previous table in place. A later one leaves a partly
 * filled or unsealed table, so callers must check the outcome before using it.
 */
#include "lut/lookup_table.h"

#include <QStringDecoder>
#include <QStringView>

#include <utility>

#include "common/file_reader.h"

namespace soltara::lut {
namespace {

const QString kTitle = QStringLiteral("Instruction;Field 1;Field 2");

// Tables are written with whatever editor is at hand: CR LF, LF and CR alike. A line end at the very
// end closes the last line; it does not open an empty one.
QList<QStringView> splitLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.sliced(start, at - start));
            // CR LF is skipped as one line end; taken singly, it would add an empty line after
            // each instruction.
            at += (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ? 2 : 1;
            start = at;
        } else {
            ++at;
        }
    }
    // An empty text still yields one empty line, so loadBytes can take the front line without a
    // check.
    if (start < text.size() || lines.isEmpty()) {
        lines.append(text.sliced(start));
    }
    return lines;
}

LookupTable::LoadResult result(LookupTable::LoadOutcome outcome, QString message, QString statusText)
{
    return {outcome, std::move(message), std::move(statusText)};
}

}  // namespace

LookupTable::LoadResult LookupTable::load(const QString& path, const QLocale& locale)
{
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(path, fileLimit::kLookupTable, &error);
    if (!bytes) {
        return result(LoadOutcome::ReadError, error, QStringLiteral("CSV File read Error!"));
    }
    return loadBytes(*bytes, path, locale);
}

LookupTable::LoadResult LookupTable::loadBytes(const QByteArray& bytes, const QString& name,
                                               const QLocale& locale)
{
    QByteArrayView content(bytes);
    if (content.startsWith("\xEF\xBB\xBF")) {
        content = content.sliced(3);
    }
    // Only the first BOM is one; a second belongs to the title and spoils it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // This string owns the characters that the lines refer to, so it has to live until the last
    // line is compiled.
    const QString text = decoder.decode(content);
    const QList<QStringView> lines = splitLines(text);

    if (lines.front() != kTitle) {
        return result(LoadOutcome::TitleWrong,
                      QStringLiteral("The Title of the CSV File must be 'Instruction;Field 1;Field 2'."),
                      QStringLiteral("CSV Title is wrong!"));
    }

    // A shorter table must not leave the end of the previous one behind: the last page goes out whole.
    LUT_Records.fill({});
    // LUT_EnummerateAndSave writes at this index, so it goes back to 0 together with the clearing
    // of the records.
    nrOfRecords = 0;

    for (qsizetype index = 1; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        // The index equals the number of instruction lines so far: 8192 passes, 8193 is refused
        // here with a clear message before the compiler would refuse it with error 0.
        if (static_cast<std::size_t>(index) > kRecords) {
            return result(LoadOutcome::TooManyLines,
                          QStringLiteral("%1: more than %2 instruction lines; the device's table holds %2 "
                                         "records.")
                              .arg(name)
                              .arg(kRecords),
                          QStringLiteral("Lookup Table too long!"));
        }
        const QStringView line = lines[index];
        const qsizetype first = line.indexOf(u';');
        const qsizetype second = first < 0 ? -1 : line.indexOf(u';', first + 1);
        // An empty line has no separators either, so it ends the load here.
        if (second < 0) {
            return result(LoadOutcome::ReadError,
                          QStringLiteral("%1, line %2: the line has fewer than two ';' and cannot be split "
                                         "into Instruction, Field 1 and Field 2.")
                              .arg(name)
                              .arg(lineNumber),
                          QStringLiteral("CSV File read Error!"));
        }
        std::int32_t error = 0;
        // Field 2 is everything after the second separator, further ones included: "WAIT;TIME;5;x"
        // gives "5;x", which is then refused as a number.
        if (LUT_EnummerateAndSave(line.first(first).toString(),
                                  line.sliced(first + 1, second - first - 1).toString(),
                                  line.sliced(second + 1).toString(), &error, locale) != 0) {
            return result(LoadOutcome::CompileError, errorMessage(error, lineNumber),
                          QStringLiteral("Error while Enummeration."));
        }
    }

    // Lines after an EOF line are compiled too, but the CRC goes into the first end record and
    // covers only what stands before it.
    if (!LUT_AddCRC_ToTable()) {
        return result(LoadOutcome::NoEof,
                      QStringLiteral("%1: the table has no EOF line to carry its CRC.").arg(name),
                      QStringLiteral("EOF missing!"));
    }
    return result(LoadOutcome::Loaded, QString(), QStringLiteral("Lookup Table loaded successfull"));
}

}  // namespace soltara::lut
