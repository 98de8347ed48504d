#pragma once

#include <QString>

namespace soltara::firmware {

/// What the start-up proposes: a firmware file (empty when none was found) and the folder the file
/// dialog opens in (empty: its default).
struct HexFilePreset
{
    QString file;
    QString dialogFolder;
};

/// Tries, in this order, the folder "Additionals" beside the program's folder, the program's folder
/// and the default firmware folder, and takes the first "*.hex" file (by name) of the first folder
/// that has one. Each attempt points the dialog at its folder; the first only when it exists.
HexFilePreset presetHexFile(const QString& programFolder, const QString& defaultFolder);

}  // namespace soltara::firmware
