/*
 * Picks the firmware file and dialog folder proposed at start-up by walking a fixed list of
 * folders until one yields a hex file. The order of the list is the order of preference.
 */
#include "firmware/hex_file_preset.h"

#include <QDir>
#include <QFileInfo>

namespace soltara::firmware {
namespace {

/// The first "*.hex" file of `folder` by name, or an empty text.
QString firstHexFile(const QString& folder)
{
    const QDir dir(folder);
    // An empty name must be caught here, because QDir takes it as the current directory and would
    // search that.
    if (folder.isEmpty() || !dir.exists()) {
        return QString();
    }
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.hex")}, QDir::Files | QDir::Readable, QDir::Name);
    return files.isEmpty() ? QString() : files.constFirst().absoluteFilePath();
}

}  // namespace

HexFilePreset presetHexFile(const QString& programFolder, const QString& defaultFolder)
{
    HexFilePreset preset;
    const QString additionals = QDir(programFolder).absoluteFilePath(QStringLiteral("../Additionals"));
    // The path is cleaned of its "..": for a program in /opt/app/bin the first attempt is
    // /opt/app/Additionals.
    const struct
    {
        QString folder;
        bool onlyWhenFound;
    } attempts[] = {
        {QDir::cleanPath(additionals), true},
        {programFolder, false},
        {defaultFolder, false},
    };
    for (const auto& attempt : attempts) {
        if (attempt.onlyWhenFound && !QFileInfo(attempt.folder).isDir()) {
            continue;
        }
        // Set before the search, so without a hit in any folder the dialog ends up at
        // `defaultFolder` and `file` stays empty.
        preset.dialogFolder = attempt.folder;
        preset.file = firstHexFile(attempt.folder);
        if (!preset.file.isEmpty()) {
            break;
        }
    }
    return preset;
}

}  // namespace soltara::firmware
