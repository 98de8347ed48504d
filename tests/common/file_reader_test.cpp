/*
 * Reads and writes whole files against real entries in a temporary folder: regular files, an empty
 * one, a FIFO, a folder and a missing name. The fixture creates the entries, and the tests compare
 * both the results and the exact error texts, so a change of wording fails them. Reading is tried
 * on both sides of a limit of 1000 bytes. Writing may replace a regular file or make a new one,
 * but must leave a FIFO or a folder as it was.
 */
#include "common/file_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/file_writer.h"

namespace soltara {
namespace {

class Files : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Creates or truncates the file and returns its full path. The QFile destructor closes the
    // file, so the buffered bytes are written by the time the caller gets the path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A plain blocking open of a FIFO for reading waits for a writer. Code that opened it this way
    // before checking its type would hang the test.
    QString fifo(const QString& name) const
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }

    QTemporaryDir dir;
};

TEST_F(Files, ReadsRegularFilesUpToTheirLimitAndRefusesEverythingElseByName)
{
    const QString small = write("small.ini", "[a]\nb=1\n");
    const QString exact = write("exact.bin", QByteArray(1000, 'x'));
    const QString large = write("large.bin", QByteArray(1001, 'x'));
    const QString empty = write("empty.ini", {});
    const QString pipe = fifo("pipe.ini");
    QDir(dir.path()).mkdir("folder");
    const struct
    {
        QString path;
        // nullopt stands for a refused read and an empty array for a file without content, so the
        // two stay distinct.
        std::optional<QByteArray> bytes;
        QString error;
    } cases[] = {
        {small, QByteArray("[a]\nb=1\n"), {}},
        {exact, QByteArray(1000, 'x'), {}},
        {empty, QByteArray(), {}},
        {large, std::nullopt,
         QStringLiteral("Cannot read %1: the file is larger than 1000 bytes").arg(large)},
        {pipe, std::nullopt, QStringLiteral("Cannot read %1: not a regular file").arg(pipe)},
        {path("folder"), std::nullopt,
         QStringLiteral("Cannot read %1: not a regular file").arg(path("folder"))},
        {path("missing.ini"), std::nullopt,
         QStringLiteral("Cannot read %1: No such file or directory").arg(path("missing.ini"))},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(readWholeFile(c.path, 1000, &error), c.bytes) << c.path.toStdString();
        EXPECT_EQ(error, c.error);
        // The reason matches the read error for a wrong kind of file or an excessive size. A
        // missing file gives no reason here although reading it fails, so that row expects the
        // empty string.
        EXPECT_EQ(unreadableFileReason(c.path, 1000).value_or(QString()),
                  c.path.endsWith("missing.ini") ? QString() : c.error);
    }
}

TEST_F(Files, AWholeFileWriteReplacesOnlyRegularFiles)
{
    const QString pipe = fifo("pipe.ini");
    QDir(dir.path()).mkdir("folder");
    for (const QString& target : {pipe, path("folder")}) {
        QString error;
        EXPECT_FALSE(writeWholeFile(target, "[a]\n", &error));
        EXPECT_EQ(error, QStringLiteral("Cannot write %1: not a regular file").arg(target));
    }
    struct stat status
    {
    };
    // A writer that renames a temporary file over its target would turn the pipe into a regular
    // file, so the type is checked again after the refusal.
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());

    const QString regular = write("a.ini", "old");
    EXPECT_TRUE(writeWholeFile(regular, "new"));
    EXPECT_EQ(readWholeFile(regular, 100), QByteArray("new"));
    EXPECT_TRUE(writeWholeFile(path("fresh.ini"), "made"));
    EXPECT_EQ(readWholeFile(path("fresh.ini"), 100), QByteArray("made"));
}

}  // namespace
}  // namespace soltara
