/*
 * Builds the lines of a settings dump, each closed by a CRC that also covers the firmware's
 * identification, version and build. A line made for one firmware therefore generally fails the
 * check against another. readFirmwareBuild supplies the numbers that the CRC and line functions
 * take.
 */
#include "config/setting_line.h"

#include <cmath>

#include "common/crc32.h"
#include "common/number_format.h"
#include "link/firmware_version.h"
#include "link/frame_codec.h"

namespace soltara::config {

FirmwareBuild readFirmwareBuild(const QString& versionText, const QString& buildText, const QLocale& locale)
{
    FirmwareBuild firmware;
    const auto version = numfmt::parseRegional(versionText, locale);
    if (!version) {
        // The build text is not read in this case, so both numbers stay 0.
        firmware.converted = false;
        return firmware;
    }
    // 2.05 is not exactly representable; rounding keeps it 205 instead of 204.
    firmware.version = static_cast<std::uint32_t>(std::lround(*version * 100.0));
    bool ok = false;
    firmware.build = buildText.trimmed().toUInt(&ok);
    firmware.converted = ok;
    return firmware;
}

std::uint32_t CalcDownloadSettingsCRC(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value,
                                      const FirmwareBuild& firmware)
{
    // Each result seeds the next call, so the order of the fields is part of the value. The last
    // result is returned without a final inversion.
    std::uint32_t crc = 0xFFFFFFFFu;
    crc = CRC32Calc(crc, ParID);
    crc = CRC32Calc(crc, Inst);
    crc = CRC32Calc(crc, Value);
    for (const char c : std::string_view(link::ExpectedFirmwareId)) {
        crc = CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    crc = CRC32Calc(crc, firmware.version);
    return CRC32Calc(crc, firmware.build);
}

QByteArray settingLine(std::uint32_t ParID, std::uint8_t Inst, std::uint32_t Value,
                       const FirmwareBuild& firmware)
{
    // The digits add up as 8 for the id, 2 for the instance, 8 for the value and 8 for the CRC, 26
    // in all.
    const std::string line = link::ulHex(ParID) + link::ucHex(Inst) + link::ulHex(Value) +
                             link::ulHex(CalcDownloadSettingsCRC(ParID, Inst, Value, firmware)) + "\r\n";
    return QByteArray::fromStdString(line);
}

}  // namespace soltara::config
