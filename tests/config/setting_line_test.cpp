/*
 * Checks how version and build texts become numbers and how a setting becomes a hex line that ends
 * in a checksum. Version and build go into that checksum, so the same setting gets another one for
 * another build.
 */
#include "config/setting_line.h"

#include <gtest/gtest.h>

using namespace soltara::config;

TEST(SettingLine, VersionAndBuildTexts)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    auto firmware = readFirmwareBuild("2.05", "4021", english);
    EXPECT_TRUE(firmware.converted);
    // The version is kept in hundredths, so 2.05 becomes 205.
    EXPECT_EQ(firmware.version, 205u);
    EXPECT_EQ(firmware.build, 4021u);
    EXPECT_EQ(readFirmwareBuild("2,05", "4021", german).version, 205u);

    firmware = readFirmwareBuild("?", "4021", english);
    EXPECT_FALSE(firmware.converted);
    EXPECT_EQ(firmware.version, 0u);
    EXPECT_EQ(firmware.build, 0u) << "the build is read after the version";
    // A bad build leaves the version already read at 205, but converted needs both parts.
    firmware = readFirmwareBuild("2.05", "NA", english);
    EXPECT_FALSE(firmware.converted);
    EXPECT_EQ(firmware.version, 205u);
    EXPECT_EQ(firmware.build, 0u);
}

// Known answers computed independently of the program's CRC code.
TEST(SettingLine, KnownLines)
{
    const FirmwareBuild firmware{205, 4021, true};
    // The fields have fixed widths: 00020013, 01 and 41F40000, then 8 digits of checksum.
    EXPECT_EQ(settingLine(0x00020013, 1, 0x41F40000u, firmware),
              QByteArray("000200130141F40000F2821631\r\n"));
    EXPECT_EQ(settingLine(0x00020013, 1, 0xFFFFFFFFu, firmware),
              QByteArray("0002001301FFFFFFFFFF2CCCAB\r\n"));
    EXPECT_NE(CalcDownloadSettingsCRC(0x00020013, 1, 1, firmware),
              CalcDownloadSettingsCRC(0x00020013, 1, 1, FirmwareBuild{205, 4022, true}));
}
