/*
 * Checks two helpers around a firmware update: the choice of the HEX file to propose, and the
 * saving of a configuration backup. The first searches folders in a fixed order and returns a file
 * together with the folder its dialog should open in. The second builds a file name from serial
 * number and time, prepares the folder and leaves the writing to an export callback, whose reason
 * for a failure ends up in the error. Both work on real files in temporary folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <QTimeZone>

#include "firmware/configuration_backup.h"
#include "firmware/hex_file_preset.h"

using soltara::firmware::ConfigurationBackup;
using soltara::firmware::presetHexFile;

// GoogleTest finds this through the type of its argument, so it must stand in the global
// namespace, where QString is, and not in the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

void touch(const QString& path)
{
    // Opening a file for writing does not create missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(HexFilePreset, TriesAdditionalsThenProgramThenDefaultFolder)
{
    const struct
    {
        const char* name;
        std::vector<const char*> files;  ///< relative to the temporary folder
        const char* file;                ///< expected, relative; "" none
        const char* dialogFolder;        ///< expected, relative
    } cases[] = {
        {"additionals first",
         {"Additionals/b.hex", "bin/a.hex", "default/c.hex"},
         "Additionals/b.hex",
         "Additionals"},
        {"first by name", {"bin/z.hex", "bin/m.hex", "bin/readme.txt"}, "bin/m.hex", "bin"},
        {"empty additionals fall through",
         {"Additionals/notes.txt", "default/c.hex"},
         "default/c.hex",
         "default"},
        {"nothing anywhere", {"bin/a.txt"}, "", "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // Made for each case, because some of them put no file into the program folder.
        QDir().mkpath(root.filePath("bin"));
        for (const char* file : c.files) {
            touch(root.filePath(QLatin1String(file)));
        }
        const auto preset = presetHexFile(root.filePath("bin"), root.filePath("default"));
        // The first character tells whether a file is expected; an empty text stands for none.
        EXPECT_EQ(preset.file,
                  *c.file ? QFileInfo(root.filePath(QLatin1String(c.file))).absoluteFilePath() : QString());
        // Both sides go through QDir, so two spellings of the same folder compare equal.
        EXPECT_EQ(QDir(preset.dialogFolder).absolutePath(),
                  QDir(root.filePath(QLatin1String(c.dialogFolder))).absolutePath());
    }
}

TEST(HexFilePreset, MissingAdditionalsDoNotPointTheDialog)
{
    QTemporaryDir root;
    touch(root.filePath("bin/a.hex"));
    const auto preset = presetHexFile(root.filePath("bin"), QString());
    EXPECT_EQ(preset.dialogFolder, root.filePath("bin"));
}

TEST(ConfigurationBackup, NamesTheFileBySerialNumberAndUtcTime)
{
    // The zone is one hour ahead of UTC, so 03:04:05 becomes 020405Z in the name.
    const QDateTime time(QDate(2026, 12, 14), QTime(3, 4, 5), QTimeZone(3600));
    EXPECT_EQ(ConfigurationBackup::fileName("12345", time), "backup-12345-20261214T020405Z.ini");
    // The outer spaces are trimmed; the two dots, the slash and the inner space each become an
    // underscore, so the name cannot lead out of the backup folder.
    EXPECT_EQ(ConfigurationBackup::fileName(" ../a b ", time), "backup-___a_b-20261214T020405Z.ini")
        << "no separators in the name";
    EXPECT_EQ(ConfigurationBackup::fileName("", time), "backup-unknown-20261214T020405Z.ini");
}

TEST(ConfigurationBackup, SavesThroughTheExportAndNamesTheFileOnFailure)
{
    QTemporaryDir root;
    const QString folder = root.filePath("data/backups");
    QString exported;
    ConfigurationBackup backup(folder, [&](const QString& path, QString*) {
        exported = path;
        QFile file(path);
        // This open would fail without the folder, which nobody has made yet, so save must create
        // it before it calls the export.
        return file.open(QIODevice::WriteOnly);
    });
    QString error;
    const auto path = backup.save("7", QDateTime::currentDateTimeUtc(), &error);
    ASSERT_TRUE(path) << error.toStdString();
    EXPECT_EQ(*path, exported);
    EXPECT_TRUE(QFile::exists(*path));
    EXPECT_TRUE(path->startsWith(folder));

    ConfigurationBackup refused(folder, [](const QString&, QString* why) {
        *why = QStringLiteral("disk full");
        return false;
    });
    EXPECT_FALSE(refused.save("7", QDateTime::currentDateTimeUtc(), &error));
    // The error brings together where the backup was to go, its file name and the reason given by
    // the export.
    EXPECT_TRUE(error.contains(folder) && error.contains("backup-7-") && error.contains("disk full"))
        << error.toStdString();

    // A plain file stands where a parent folder is needed, so "file/sub" cannot be created. The
    // export would report success, so the failure has to come from preparing the folder.
    touch(root.filePath("file"));
    ConfigurationBackup blocked(root.filePath("file/sub"), [](const QString&, QString*) { return true; });
    EXPECT_FALSE(blocked.save("7", QDateTime::currentDateTimeUtc(), &error));
    EXPECT_TRUE(error.contains("file/sub")) << error.toStdString();
}

}  // namespace
