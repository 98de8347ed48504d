/*
 * Checks lookups by section and key with a fallback, the comparison with the stored serial number,
 * and the length limit of the path. A path is set before the lookups, and after a new one the
 * answers come from the new file.
 */
#include "config/ini_configuration.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using soltara::config::IniConfiguration;

TEST(IniConfiguration, ReadIniFileAndTheSerialNumberGuard)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[SRV_PAR]\nlabelM_PAR_VER_HW_SERNR=12345\nlabel_Empty=\n");
    // QFile buffers its writes; closing puts the bytes in the file before the reader looks.
    file.close();

    IniConfiguration ini;
    ASSERT_TRUE(ini.setIniPath(path));
    EXPECT_EQ(ini.ReadIniFile("SRV_PAR", "labelM_PAR_VER_HW_SERNR", "---"), "12345");
    EXPECT_EQ(ini.ReadIniFile("SRV_PAR", "missing", "---"), "---");
    // An empty result turns into "ERROR", whether the fallback is empty or, as in the next check,
    // the key is there without a value. The fallback "x" does not step in for a key that exists.
    EXPECT_EQ(ini.ReadIniFile("SRV_PAR", "missing", ""), "ERROR");
    EXPECT_EQ(ini.ReadIniFile("SRV_PAR", "label_Empty", "x"), "ERROR");

    EXPECT_TRUE(ini.IsSerialNumberEqual("12345"));
    EXPECT_FALSE(ini.IsSerialNumberEqual("12346"));
    EXPECT_FALSE(ini.IsSerialNumberEqual("NA"));

    // A file without the key belongs to another device.
    ASSERT_TRUE(ini.setIniPath(dir.filePath("none.ini")));
    EXPECT_FALSE(ini.IsSerialNumberEqual("12345"));

    QString error;
    EXPECT_FALSE(ini.setIniPath(QString(1024, QLatin1Char('p')), &error));
    EXPECT_TRUE(error.contains("1023"));
    EXPECT_TRUE(ini.setIniPath(QString(1023, QLatin1Char('p'))));
}
