// Any bytes as an INI file, then edits taken from the input: the file reads back unchanged while
// nothing is edited, and every edited value reads back as written, in the document and after the
// edited file is read again, with the earlier edits still in place.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/ini_document.h"

namespace {

using soltara::config::IniDocument;

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool hasLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Names and values as the program writes them: a section without brackets, a key without "=" that
// does not start like a comment or a header, a value of one trimmed line within the read length.
bool usableSection(const QByteArray& name)
{
    return !name.isEmpty() && name == name.trimmed() && !hasLineBreak(name) && !name.contains('[') &&
           !name.contains(']');
}

bool usableKey(const QByteArray& key)
{
    return !key.isEmpty() && key == key.trimmed() && !hasLineBreak(key) && !key.contains('=') &&
           !key.startsWith(';') && !key.startsWith('#') && !key.startsWith('[');
}

bool usableValue(const QByteArray& value)
{
    return value == value.trimmed() && !hasLineBreak(value) && value.size() <= IniDocument::kMaxValueLength;
}

struct Edit
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

bool sameEntry(const Edit& a, const Edit& b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 &&
           a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

/// Whether every edit still reads as written; a later edit of the same entry replaces an earlier one.
bool editsReadBack(const IniDocument& document, const std::vector<Edit>& edits)
{
    for (std::size_t i = 0; i < edits.size(); ++i) {
        bool replaced = false;
        for (std::size_t j = i + 1; j < edits.size() && !replaced; ++j) {
            replaced = sameEntry(edits[i], edits[j]);
        }
        if (!replaced && document.value(edits[i].section, edits[i].key) != edits[i].value) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<Edit> edits(input.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (Edit& edit : edits) {
        edit.section = bytesOf(input.ConsumeRandomLengthString(24));
        edit.key = bytesOf(input.ConsumeRandomLengthString(24));
        edit.value = bytesOf(input.ConsumeRandomLengthString(130));
    }
    const QByteArray file = bytesOf(input.ConsumeRemainingBytesAsString());

    IniDocument document = IniDocument::fromBytes(file);
    if (document.toBytes() != file || document.isModified()) {
        std::abort();
    }
    std::vector<Edit> made;
    for (const Edit& edit : edits) {
        if (!usableSection(edit.section) || !usableKey(edit.key) || !usableValue(edit.value)) {
            continue;
        }
        document.setValue(edit.section, edit.key, edit.value);
        made.push_back(edit);
        if (document.toBytes() != file && !document.isModified()) {
            std::abort();  // a change that saving would skip
        }
        if (!editsReadBack(document, made)) {
            std::abort();
        }
    }
    if (!made.empty() && !editsReadBack(IniDocument::fromBytes(document.toBytes()), made)) {
        std::abort();
    }
    return 0;
}
