#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

namespace soltara::firmware {

/// The device's configuration saved as an INI file before a firmware update changes anything, so
/// that it can be imported and written back once the new firmware runs.
class ConfigurationBackup
{
public:
    /// Writes the shown configuration to `path`; false (and `error`) when it could not.
    using Export = std::function<bool(const QString& path, QString* error)>;

    ConfigurationBackup(QString folder, Export exportTo);

    /// "backup-<serial>-<yyyyMMddTHHmmssZ>.ini"; characters that do not belong in a file name are
    /// replaced, an empty serial number reads "unknown".
    static QString fileName(const QString& serialNumber, const QDateTime& time);

    /// Saves the backup in the folder (made when missing); its path, or nothing and `error` naming
    /// the file.
    std::optional<QString> save(const QString& serialNumber, const QDateTime& time, QString* error);

    const QString& folder() const { return folder_; }

private:
    QString folder_;
    Export exportTo_;
};

}  // namespace soltara::firmware
