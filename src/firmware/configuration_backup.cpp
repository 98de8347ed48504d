/*
 * Names a backup file after the device and the time, makes the folder, and lets the export
 * function given to the constructor write the file. save hands out the path only after the export
 * has reported success.
 */
#include "firmware/configuration_backup.h"

#include <QDir>
#include <QRegularExpression>

namespace soltara::firmware {

ConfigurationBackup::ConfigurationBackup(QString folder, Export exportTo)
    : folder_(std::move(folder)), exportTo_(std::move(exportTo))
{}

QString ConfigurationBackup::fileName(const QString& serialNumber, const QDateTime& time)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString serial = serialNumber.trimmed();
    // Trimming comes first, so outer blanks do not become underscores: " AB/12 " turns into
    // "AB_12", and a serial number of blanks alone ends up empty.
    serial.replace(unsafe, QStringLiteral("_"));
    if (serial.isEmpty()) {
        serial = QStringLiteral("unknown");
    }
    // The time is converted to UTC because the name ends in Z.
    return QStringLiteral("backup-%1-%2.ini")
        .arg(serial, time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
}

std::optional<QString> ConfigurationBackup::save(const QString& serialNumber, const QDateTime& time,
                                                 QString* error)
{
    const QString path = QDir(folder_).filePath(fileName(serialNumber, time));
    if (!QDir().mkpath(folder_)) {
        if (error) {
            *error = QStringLiteral("Cannot write the configuration backup %1: the folder cannot be made.")
                         .arg(QDir::toNativeSeparators(path));
        }
        return std::nullopt;
    }
    // The export gets a string of its own, so the caller may pass a null `error`.
    QString reason;
    if (!exportTo_(path, &reason)) {
        if (error) {
            *error = QStringLiteral("Cannot write the configuration backup %1: %2")
                         .arg(QDir::toNativeSeparators(path), reason);
        }
        return std::nullopt;
    }
    return path;
}

}  // namespace soltara::firmware
