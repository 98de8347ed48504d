#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace soltara::config {

/// An INI file as 8-bit lines, edited in place: section and key names compare without regard to
/// case, values are trimmed and read up to 119 characters, a changed value rewrites only its own
/// line, a new key goes to the end of its section and a new section to the end of the file.
/// Comments, blank lines, other sections and each file's own line ends (CR LF or LF) are kept.
class IniDocument
{
public:
    static constexpr int kMaxValueLength = 119;

    /// Reads a file; a missing file is an empty document. Nothing (and `error`) when it exists but
    /// cannot be read.
    static std::optional<IniDocument> load(const QString& path, QString* error = nullptr);
    /// The document of a file's bytes.
    static IniDocument fromBytes(const QByteArray& bytes);

    /// The trimmed value (at most 119 characters), or nothing when the section or key is missing.
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;

    void setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);

    /// Writes the document if it changed. The old file is replaced only by a complete new one.
    bool save(const QString& path, QString* error = nullptr) const;

    bool isModified() const { return modified; }
    QByteArray toBytes() const;

private:
    struct Line
    {
        QByteArray text;    ///< without its line end
        QByteArray ending;  ///< "\r\n", "\n", or empty on a last line without one
    };

    /// Index of the section's header line, or -1.
    int findSection(const QByteArray& section) const;
    /// Index of the key's line inside the section starting at `header`, or -1.
    int findKey(int header, const QByteArray& key) const;
    /// Index one past the section's last non-blank line.
    int sectionEnd(int header) const;
    void endLine(int index);

    std::vector<Line> lines;
    QByteArray newLineEnd = "\n";  ///< for lines we add: the file's first line end
    bool modified = false;
};

}  // namespace soltara::config
