/*
 * Splits a file's bytes into lines, looks up and changes keys in them, and joins them again. Each
 * line keeps its text and its own line end apart, so lines that are not edited come back byte for
 * byte. Lookups find the section header first and then search only up to the next header. setValue
 * records a real change in the modified flag, which save uses to decide whether the file has to be
 * written.
 */
#include "config/ini_document.h"

#include <algorithm>

#include <QFileInfo>

#include "common/file_reader.h"
#include "common/file_writer.h"

namespace soltara::config {
namespace {

// Lines are looked at through views: an import asks for every key, each a walk over the file.
bool isSectionHeader(QByteArrayView trimmed) { return trimmed.startsWith('[') && trimmed.indexOf(']') > 0; }

// Needs a line that isSectionHeader has accepted, as it relies on the closing bracket. "[ SRV_PAR
// ] x" gives "SRV_PAR"; what follows the bracket is ignored.
QByteArrayView sectionName(QByteArrayView trimmed)
{
    return trimmed.sliced(1, trimmed.indexOf(']') - 1).trimmed();
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

/// Key of a "key=value" line, or empty for other lines.
QByteArrayView keyOf(QByteArrayView trimmed)
{
    // A commented-out "; a=1" must not be found as a key, or setValue would edit the comment.
    if (trimmed.startsWith(';') || trimmed.startsWith('#')) {
        return {};
    }
    const auto equals = trimmed.indexOf('=');
    return equals > 0 ? trimmed.first(equals).trimmed() : QByteArrayView();
}

// The view points into the caller's bytes, so it must not be used after that array is changed or
// destroyed.
QByteArrayView trimmedLine(const QByteArray& text) { return QByteArrayView(text).trimmed(); }

}  // namespace

std::optional<IniDocument> IniDocument::load(const QString& path, QString* error)
{
    // Tested apart from reading, so that a file not yet created differs from one that exists but
    // fails to read.
    if (!QFileInfo::exists(path)) {
        return IniDocument();
    }
    const std::optional<QByteArray> read = readWholeFile(path, fileLimit::kIni, error);
    if (!read) {
        return std::nullopt;
    }
    return fromBytes(*read);
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument document;
    // One more than the line feeds is the highest possible line count: "a\nb" has one line feed
    // and two lines.
    document.lines.reserve(static_cast<std::size_t>(bytes.count('\n')) + 1);
    qsizetype start = 0;
    // For "a\r\nb" the first pass finds the line feed at 2, cuts "a\r" down to "a" and goes on at
    // 3; the second takes "b" with no ending. A file that ends in a line feed gets no extra empty
    // line.
    while (start < bytes.size()) {
        const auto newline = bytes.indexOf('\n', start);
        const auto end = newline < 0 ? bytes.size() : newline;
        Line line{bytes.mid(start, end - start), {}};
        if (newline >= 0) {
            line.ending = "\n";
            // A carriage return counts as part of the ending only before a line feed; elsewhere it
            // stays in the text.
            if (line.text.endsWith('\r')) {
                line.text.chop(1);
                line.ending = "\r\n";
            }
        }
        document.lines.push_back(line);
        start = end + 1;
    }
    for (const auto& line : document.lines) {
        if (!line.ending.isEmpty()) {
            document.newLineEnd = line.ending;
            break;
        }
    }
    return document;
}

int IniDocument::findSection(const QByteArray& section) const
{
    // The first matching header wins, so a repeated section of the same name further down is not
    // searched.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const QByteArrayView trimmed = trimmedLine(lines[static_cast<std::size_t>(i)].text);
        if (isSectionHeader(trimmed) && sameName(sectionName(trimmed), section)) {
            return i;
        }
    }
    return -1;
}

int IniDocument::findKey(int header, const QByteArray& key) const
{
    for (int i = header + 1; i < static_cast<int>(lines.size()); ++i) {
        const QByteArrayView trimmed = trimmedLine(lines[static_cast<std::size_t>(i)].text);
        if (isSectionHeader(trimmed)) {
            break;
        }
        if (sameName(keyOf(trimmed), key)) {
            return i;
        }
    }
    return -1;
}

// With the header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, the result is 2,
// so a new key lands above the blank line. An empty section gives header + 1.
int IniDocument::sectionEnd(int header) const
{
    int end = header + 1;
    for (int i = header + 1; i < static_cast<int>(lines.size()); ++i) {
        const QByteArrayView trimmed = trimmedLine(lines[static_cast<std::size_t>(i)].text);
        if (isSectionHeader(trimmed)) {
            break;
        }
        if (!trimmed.isEmpty()) {
            end = i + 1;
        }
    }
    return end;
}

std::optional<QByteArray> IniDocument::value(const QByteArray& section, const QByteArray& key) const
{
    const int header = findSection(section);
    if (header < 0) {
        return std::nullopt;
    }
    const int line = findKey(header, key);
    if (line < 0) {
        return std::nullopt;
    }
    const QByteArray& text = lines[static_cast<std::size_t>(line)].text;
    // The value starts after the first equals sign, so "k=a=b" gives "a=b".
    const QByteArrayView found = QByteArrayView(text).sliced(text.indexOf('=') + 1).trimmed();
    return found.first(std::min<qsizetype>(found.size(), kMaxValueLength)).toByteArray();
}

void IniDocument::setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    int header = findSection(section);
    if (header < 0) {
        // A last line without a line end has to get one first, or the new header would be joined
        // to it.
        if (!lines.empty()) {
            endLine(static_cast<int>(lines.size()) - 1);
        }
        // The modified flag need not be set here: the new section has no keys, so the insertion at
        // the end of this method always follows and sets it.
        lines.push_back({'[' + section + ']', newLineEnd});
        header = static_cast<int>(lines.size()) - 1;
    }
    const int existing = findKey(header, key);
    if (existing >= 0) {
        auto& line = lines[static_cast<std::size_t>(existing)];
        const QByteArrayView current = QByteArrayView(line.text).sliced(line.text.indexOf('=') + 1).trimmed();
        // Writing back the same value leaves the flag alone, so an export without changes does not
        // touch the file.
        if (current != value) {
            // The key keeps the file's spelling, but blanks around it and the value are dropped: "
            // Key = 1" becomes "Key=2".
            line.text = keyOf(trimmedLine(line.text)).toByteArray() + '=' + value;
            modified = true;
        }
        return;
    }
    const int at = sectionEnd(header);
    // The line before the insertion point may be the unterminated last line of the file.
    endLine(at - 1);
    lines.insert(lines.begin() + at, Line{key + '=' + value, newLineEnd});
    modified = true;
}

void IniDocument::endLine(int index)
{
    if (index >= 0 && lines[static_cast<std::size_t>(index)].ending.isEmpty()) {
        lines[static_cast<std::size_t>(index)].ending = newLineEnd;
    }
}

QByteArray IniDocument::toBytes() const
{
    qsizetype size = 0;
    for (const auto& line : lines) {
        size += line.text.size() + line.ending.size();
    }
    QByteArray bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

bool IniDocument::save(const QString& path, QString* error) const
{
    // An unmodified document is still written when the file is missing, so that saving leaves a
    // file behind.
    if (!modified && QFileInfo::exists(path)) {
        return true;
    }
    return writeWholeFile(path, toBytes(), error);
}

}  // namespace soltara::config
