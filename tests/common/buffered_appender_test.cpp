// The log appender when its file goes away, is swapped, or the disk fills part way through a flush.
#include "common/buffered_appender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include "support/file_size_limit.h"
#include "support/test_files.h"

namespace soltara {
namespace {

// One appender is taken through open, flush, close and a second open. Append mode keeps the 9
// bytes already in the file and puts new text behind them. close writes what is still buffered,
// which is why "two" reaches the file without a flush of its own.
TEST(BufferedAppender, AppendsWholeFlushesAfterWhatTheFileHeld)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    test::writeAll(path, "earlier\r\n");
    BufferedAppender log;
    ASSERT_TRUE(log.open(path, BufferedAppender::Mode::Append, nullptr));
    log.append("one\r\n");
    QString error;
    ASSERT_TRUE(log.flush(&error)) << error.toStdString();
    EXPECT_EQ(test::readAll(path).toStdString(), "earlier\r\none\r\n");
    log.append("two\r\n");
    EXPECT_EQ(test::readAll(path).toStdString(), "earlier\r\none\r\n") << "lines wait for the flush";
    ASSERT_TRUE(log.close(&error)) << error.toStdString();
    EXPECT_EQ(test::readAll(path).toStdString(), "earlier\r\none\r\ntwo\r\n");

    // The closed appender can be opened again. Replace drops the old content even when nothing is
    // appended, so the file ends up empty and does not keep its three lines.
    ASSERT_TRUE(log.open(path, BufferedAppender::Mode::Replace, nullptr));
    ASSERT_TRUE(log.close(&error));
    EXPECT_EQ(test::readAll(path).toStdString(), "");
}

// One way to harm the log, with the outcome expected from it. The test calls strike once per row,
// then compares the error text and the content of the path with the last two fields.
struct Fault
{
    const char* name;
    /// Does harm to the log at `path` between two flushes and runs the second flush in its
    /// presence (a file size limit must still be in force while it writes).
    std::function<bool(const QString& path, const std::function<bool()>& flush)> strike;
    /// Part of the reason the error gives.
    const char* reason;
    /// What the path holds afterwards; null when it is gone.
    const char* atPath;
};

// Renaming a second file over the path puts a new inode there, while an appender that has the old
// file open still writes to the old inode. Writing new content into the path directly would keep
// the inode and would not produce this case.
bool replaceWith(const QString& path, const QByteArray& content)
{
    const QString other = path + QStringLiteral(".other");
    test::writeAll(other, content);
    // std::rename replaces an existing target on POSIX systems; QFile::rename refuses to, so it
    // could not make this swap.
    return std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0;
}

TEST(BufferedAppender, AFileGoneSwappedOrFullStopsTheLogAndEndsWithTheLastWholeLine)
{
    const QByteArray first = "first line\r\n";
    const Fault faults[] = {
        {"deleted", [](const QString& path, const auto& flush) { return QFile::remove(path) && !flush(); },
         "the file has been deleted or moved", nullptr},
        {"moved",
         [](const QString& path, const auto& flush) {
             return QFile::rename(path, path + QStringLiteral(".old")) && !flush();
         },
         "the file has been deleted or moved", nullptr},
        {"replaced",
         [](const QString& path, const auto& flush) { return replaceWith(path, "other\r\n") && !flush(); },
         "the file has been replaced by another file", "other\r\n"},
        {"full part way",
         [&](const QString&, const auto& flush) {
             // The first line takes 12 bytes, so the limit is 19 and 7 bytes of the second flush
             // fit: "second ". The path must hold 12 bytes afterwards, so the torn line has to be
             // cut off again. The limit object lives until the lambda returns and so covers the
             // flush in the return statement.
             const test::FileSizeLimit limit(static_cast<rlim_t>(first.size() + 7));
             return !flush();
         },
         "File too large", "first line\r\n"},
        {"full at once",
         [&](const QString&, const auto& flush) {
             // The limit equals the 12 bytes already written, so not one byte of the second flush
             // fits.
             const test::FileSizeLimit limit(static_cast<rlim_t>(first.size()));
             return !flush();
         },
         "File too large", "first line\r\n"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        BufferedAppender log;
        ASSERT_TRUE(log.open(path, BufferedAppender::Mode::Replace, nullptr));
        log.append(first);
        ASSERT_TRUE(log.flush(nullptr));
        QFile original(path);  // keeps the file readable after it is unlinked
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));

        log.append("second line\r\nthird line\r\n");
        QString error;
        // strike gives true only if the harm was done and the flush failed, so a harm that could
        // not be set up fails here too. The lambda leaves the reason in error for the checks
        // below.
        EXPECT_TRUE(fault.strike(path, [&] { return log.flush(&error); }));
        EXPECT_FALSE(log.isOpen());
        EXPECT_TRUE(error.startsWith(path + QStringLiteral(": "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(fault.reason))) << error.toStdString();
        // original was opened before the harm, so it reads the first inode even where the path is
        // gone or names another file.
        EXPECT_EQ(original.readAll().toStdString(), first.toStdString())
            << "nothing after the last whole line, nothing after the harm";
        EXPECT_EQ(QFile::exists(path), fault.atPath != nullptr) << "a deleted log is not made again";
        if (fault.atPath) {
            EXPECT_EQ(test::readAll(path).toStdString(), fault.atPath);
        }

        log.append("later\r\n");
        EXPECT_TRUE(log.close(&error)) << "closed already: the later line has nowhere to go";
        EXPECT_EQ(QFile::exists(path), fault.atPath != nullptr);
    }
}

}  // namespace
}  // namespace soltara
