#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace soltara {

/// A log file written in whole lines: lines collect in memory and go to the file on `flush`, so a
/// log written many times a second costs one write per flush, and a program killed between flushes
/// leaves a file that ends with the last flushed line. The owner flushes regularly and closes it on
/// exit.
///
/// Every flush first checks that the path still names the file that was opened: a log deleted,
/// moved or replaced while it runs would otherwise go on growing where nobody can read it. A write
/// that fails part way (a full disk) is cut back to the last complete line.
class BufferedAppender
{
public:
    enum class Mode { Replace, Append };

    BufferedAppender() = default;
    ~BufferedAppender() { close(); }
    BufferedAppender(const BufferedAppender&) = delete;
    BufferedAppender& operator=(const BufferedAppender&) = delete;

    /// Opens (creating) `path`; false and `error`, naming the file, when it cannot be.
    bool open(const QString& path, Mode mode, QString* error);
    bool isOpen() const { return fd >= 0; }
    /// The file opened last; kept after it is closed.
    QString path() const { return filePath; }

    /// Adds one complete line (with its line end) to the buffer.
    void append(const QByteArray& line) { buffer += line; }
    /// Writes the buffered lines; false and `error`, naming the file and why, when the file is gone,
    /// has been replaced, or the lines could not all be written. The file is closed then and ends with
    /// the last line of the last flush that succeeded.
    bool flush(QString* error);
    /// Flushes what is buffered and closes; false and `error` when the last lines could not be written.
    bool close(QString* error = nullptr);

private:
    /// Why the path no longer names the open file, or an empty text when it still does.
    QString identityProblem() const;
    /// Writes the buffer at the end of the file; the reason when it could not, with the file cut back.
    QString writeBuffer();
    /// Closes the file after a failure, with `reason` in `error`.
    bool fail(const QString& reason, QString* error);

    int fd = -1;
    QString filePath;
    QByteArray absoluteName;
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;
    QByteArray buffer;
};

}  // namespace soltara
