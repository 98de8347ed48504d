#include "config/setting_line.h"

#include <gtest/gtest.h>

#include "common/crc32.h"

using namespace soltara::config;

TEST(SettingLine, VersionAndBuildTexts)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    auto firmware = readFirmwareBuild("2.05", "4021", english);
    EXPECT_TRUE(firmware.converted);
    EXPECT_EQ(firmware.version, 205u);
    EXPECT_EQ(firmware.build, 4021u);
    EXPECT_EQ(readFirmwareBuild("2,05", "4021", german).version, 205u);

    firmware = readFirmwareBuild("?", "4021", english);
    EXPECT_FALSE(firmware.converted);
    EXPECT_EQ(firmware.version, 0u);
    EXPECT_EQ(firmware.build, 0u) << "the build is read after the version";
    firmware = readFirmwareBuild("2.05", "NA", english);
    EXPECT_FALSE(firmware.converted);
    EXPECT_EQ(firmware.version, 205u);
    EXPECT_EQ(firmware.build, 0u);
}

TEST(SettingLine, LayoutAndCrcInputs)
{
    const FirmwareBuild firmware{205, 4021, true};
    const QByteArray line = settingLine(0x00020013, 1, 0xFFFFFFFFu, firmware);
    ASSERT_EQ(line.size(), 28);
    EXPECT_TRUE(line.startsWith("0002001301FFFFFFFF"));
    EXPECT_TRUE(line.endsWith("\r\n"));

    // The CRC words in order: id, instance, value, 20 identification characters, version, build.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint32_t word : {0x00020013u, 1u, 0xFFFFFFFFu}) {
        crc = soltara::CRC32Calc(crc, word);
    }
    for (char c : std::string("6240-RGB SW G01     ")) {
        crc = soltara::CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    crc = soltara::CRC32Calc(soltara::CRC32Calc(crc, 205), 4021);
    EXPECT_EQ(line.mid(18, 8), QByteArray::number(crc, 16).rightJustified(8, '0').toUpper());

    EXPECT_NE(CalcDownloadSettingsCRC(0x00020013, 1, 1, firmware),
              CalcDownloadSettingsCRC(0x00020013, 1, 1, FirmwareBuild{205, 4022, true}));
}
