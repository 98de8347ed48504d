/*
 * Copies configuration values between a parameter set and one section of an INI file. An import or
 * export first loads the file into the document member, walks the set entry by entry and drops the
 * document on return; an export saves it before that. Imported values become pending values only,
 * so nothing is sent to a device here. setIniPath has to come first, as the other calls work on
 * the stored path.
 */
#include "config/ini_configuration.h"

#include "common/number_format.h"
#include "presentation/parameter_set.h"

namespace soltara::config {
namespace {

/// The document for the time of one import or export, released whatever happens.
class OpenDocument
{
public:
    OpenDocument(std::optional<IniDocument>& target, IniDocument opened) : slot(target)
    {
        slot = std::move(opened);
    }
    // Running in the destructor, the reset also covers early returns and exceptions, so a later
    // ReadIniFile does not see a stale document.
    ~OpenDocument() { slot.reset(); }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

private:
    std::optional<IniDocument>& slot;
};

// Surrounding blanks and leading zeros do not matter: " 0042 " gives 42. Empty text or text such
// as "---" gives nothing.
std::optional<long long> wholeNumber(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

}  // namespace

bool IniConfiguration::setIniPath(const QString& path, QString* error)
{
    // 1023 characters pass and 1024 fail; on failure the earlier path stays in force.
    if (path.size() > kMaxPathLength) {
        if (error) {
            *error = QStringLiteral("The file path is longer than %1 characters.").arg(kMaxPathLength);
        }
        return false;
    }
    ini_path = path;
    return true;
}

bool IniConfiguration::importConfig(presentation::ParameterSet& set, bool guardMeasurementSettings,
                                    QString* error)
{
    auto loaded = IniDocument::load(ini_path, error);
    if (!loaded) {
        return false;
    }
    // The document has to be in place before the serial number is compared, because ReadIniFile
    // would otherwise load the file a second time.
    OpenDocument open(document, std::move(*loaded));
    const presentation::ParameterEntry* serialNumber = set.find(QLatin1String(kSerialNumberKey));
    // With the guard on, device 1234 and file 1234 let the guarded entries through, while file
    // 999, a missing number or a set without the serial number entry skips them. With the guard
    // off the numbers are not compared at all.
    const bool skipGuarded =
        guardMeasurementSettings && !(serialNumber && IsSerialNumberEqual(serialNumber->shown));
    for (std::size_t i = 0; i < set.size(); ++i) {
        const presentation::BindingEntry& binding = *set.at(i).binding;
        if (binding.neverImported || (binding.serialNumberGuarded && skipGuarded)) {
            continue;
        }
        loadEntry(set, i);
    }
    return true;
}

// Dereferences the document, so it may run only while an OpenDocument is alive.
void IniConfiguration::loadEntry(presentation::ParameterSet& set, std::size_t index) const
{
    const presentation::ParameterEntry& entry = set.at(index);
    if (entry.binding->kind == presentation::EntryKind::Monitored) {
        return;
    }
    const QString value = QString::fromLatin1(
        document->value(kSection, QByteArray(entry.binding->labelName)).value_or(QByteArray()));
    // A missing key and an empty value are treated alike: the entry keeps the pending value it
    // had.
    if (value.isEmpty()) {
        return;
    }
    if (entry.binding->kind == presentation::EntryKind::Value) {
        // The file's number format does not follow the regional settings, matching what
        // exportConfig stores. Text that is no number leaves the entry untouched.
        if (const auto number = numfmt::parseInvariant(value)) {
            set.setPendingText(index, numfmt::formatGeneralDouble(*number));
        }
    } else if (const auto item = entry.choices.indexOf(value); item >= 0) {
        // The position of the text in the entry's choices becomes the pending choice; a text that
        // is not among them is passed over.
        set.setPendingChoice(index, static_cast<int>(item));
    }
}

bool IniConfiguration::exportConfig(const presentation::ParameterSet& set, QString* error)
{
    auto loaded = IniDocument::load(ini_path, error);
    if (!loaded) {
        return false;
    }
    OpenDocument open(document, std::move(*loaded));
    for (std::size_t i = 0; i < set.size(); ++i) {
        const presentation::ParameterEntry& entry = set.at(i);
        QString value = entry.shown;
        // Choice texts are stored as shown, since the import looks them up by text. Other texts
        // that do not parse as a number are also stored as shown.
        if (entry.binding->kind != presentation::EntryKind::Choice) {
            // Numbers are stored with "." and no group separator, whatever the user's settings.
            if (const auto number = numfmt::parseRegional(value)) {
                value = numfmt::formatIni(*number);
            }
        }
        document->setValue(kSection, QByteArray(entry.binding->labelName), value.toLatin1());
    }
    return document->save(ini_path, error);
}

QString IniConfiguration::ReadIniFile(const QString& Group, const QString& KeyName,
                                      const QString& Default) const
{
    QString value = Default;
    // During an import or export the open document answers; at other times each call loads the
    // file anew.
    if (document) {
        if (const auto stored = document->value(Group.toLatin1(), KeyName.toLatin1())) {
            value = QString::fromLatin1(*stored);
        }
    } else if (const auto file = IniDocument::load(ini_path)) {
        if (const auto stored = file->value(Group.toLatin1(), KeyName.toLatin1())) {
            value = QString::fromLatin1(*stored);
        }
    }
    return value.isEmpty() ? QStringLiteral("ERROR") : value;
}

bool IniConfiguration::IsSerialNumberEqual(const QString& deviceSerialNumber) const
{
    const auto device = wholeNumber(deviceSerialNumber);
    // The default "---" is no whole number, so a file without the key never counts as equal, not
    // even when the device's number is unreadable too.
    const auto stored = wholeNumber(
        ReadIniFile(QLatin1String(kSection), QLatin1String(kSerialNumberKey), QStringLiteral("---")));
    return device && stored && *device == *stored;
}

}  // namespace soltara::config
