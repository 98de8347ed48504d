#pragma once

#include <cstdint>

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace soltara::config {

/// The firmware a settings dump line is bound to.
struct FirmwareBuild
{
    std::uint32_t version = 0;  ///< version x 100
    std::uint32_t build = 0;
    bool converted = true;  ///< false when a text did not convert (its number and later ones are 0)
};

/// Reads the version and build texts as the window shows them ("2.05" in the user's regional
/// format, and a decimal build number).
FirmwareBuild readFirmwareBuild(const QString& versionText, const QString& buildText,
                                const QLocale& locale = QLocale());

/// CRC of one dump line: id, instance, value, the 20 identification characters, version, build.
std::uint32_t CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value,
                                      const FirmwareBuild& firmware);

/// One line of a settings dump file: 26 upper-case hex digits and CR LF.
QByteArray settingLine(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value,
                       const FirmwareBuild& firmware);

}  // namespace soltara::config
