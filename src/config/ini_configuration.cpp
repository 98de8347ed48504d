#include "config/ini_configuration.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/number_format.h"
#include "presentation/binding_walk.h"

namespace soltara::config {
namespace {

/// The walk's document for the time of one walk, released whatever happens.
class OpenDocument
{
public:
    OpenDocument(std::optional<IniDocument>& target, IniDocument opened) : slot(target)
    {
        slot = std::move(opened);
    }
    ~OpenDocument() { slot.reset(); }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;

private:
    std::optional<IniDocument>& slot;
};

std::optional<long long> wholeNumber(const QString& text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

}  // namespace

bool IniConfiguration::setIniPath(const QString& path, QString* error)
{
    if (path.size() > kMaxPathLength) {
        if (error) {
            *error = QStringLiteral("The file path is longer than %1 characters.").arg(kMaxPathLength);
        }
        return false;
    }
    ini_path = path;
    return true;
}

bool IniConfiguration::importConfig(presentation::BindingWalk& walk, QString* error)
{
    auto loaded = IniDocument::load(ini_path, error);
    if (!loaded) {
        return false;
    }
    OpenDocument open(document, std::move(*loaded));
    walk.PAR_Config(presentation::BindingWalk::IniImport);
    return true;
}

bool IniConfiguration::exportConfig(presentation::BindingWalk& walk, QString* error)
{
    auto loaded = IniDocument::load(ini_path, error);
    if (!loaded) {
        return false;
    }
    OpenDocument open(document, std::move(*loaded));
    walk.PAR_Config(presentation::BindingWalk::IniExport);
    return document->save(ini_path, error);
}

void IniConfiguration::IniFile(int Mode, const QString& Group, const QString& KeyName, const QString& Default,
                               QLabel* ValRead, QWidget* ValSave)
{
    if (!document) {
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(ValSave);
    if (Mode == presentation::BindingWalk::IniExport) {
        QString value = ValRead->text();
        if (!combo) {
            // Numbers are stored with "." and no group separator, whatever the user's settings.
            if (const auto number = numfmt::parseRegional(value)) {
                value = numfmt::formatIni(*number);
            }
        }
        document->setValue(Group.toLatin1(), KeyName.toLatin1(), value.toLatin1());
        return;
    }
    if (Mode != presentation::BindingWalk::IniImport) {
        return;
    }
    const QString value = QString::fromLatin1(
        document->value(Group.toLatin1(), KeyName.toLatin1()).value_or(Default.toLatin1()));
    if (value.isEmpty()) {
        return;
    }
    if (auto* box = qobject_cast<QLineEdit*>(ValSave)) {
        if (const auto number = numfmt::parseInvariant(value)) {
            box->setText(numfmt::formatGeneralDouble(*number));
        }
    } else if (combo) {
        const int index = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            combo->setCurrentIndex(index);
        }
    }
}

QString IniConfiguration::ReadIniFile(const QString& Group, const QString& KeyName,
                                      const QString& Default) const
{
    QString value = Default;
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
    const auto stored = wholeNumber(
        ReadIniFile(QLatin1String(kSection), QLatin1String(kSerialNumberKey), QStringLiteral("---")));
    return device && stored && *device == *stored;
}

}  // namespace soltara::config
