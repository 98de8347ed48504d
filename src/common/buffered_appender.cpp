/*
 * Collects bytes in memory and writes them to an open file one flush at a time. Each flush first
 * checks that the path still leads to the file that was opened, then writes the whole buffer or
 * cuts a regular file back to its former length. A failed flush drops the buffer and closes the
 * descriptor, so open() has to be called again before more can be written. close() flushes first.
 */
#include "common/buffered_appender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace soltara {
namespace {

// Reads errno, so it must run before another system call can change it.
QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

bool BufferedAppender::open(const QString& path, Mode mode, QString* error)
{
    close();
    buffer.clear();
    filePath = path;
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking only while opening, so that a FIFO without a reader fails instead of hanging.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    int opened = -1;
    do {
        opened = ::open(name.constData(), flags, 0666);
    } while (opened < 0 && errno == EINTR);
    struct stat status
    {
    };
    // The steps run in this order and stop at the first failure, whose errno is then reported.
    // Clearing O_NONBLOCK makes later writes wait instead of failing when a pipe is full.
    if (opened < 0 || ::fstat(opened, &status) != 0 ||
        ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0) {
        // Taken before ::close, which may overwrite errno.
        const QString reason = systemReason();
        if (opened >= 0) {
            ::close(opened);
        }
        if (error) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        }
        return false;
    }
    fd = opened;
    // Checked by its absolute name: the file the user chose, whatever the working folder is later.
    absoluteName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Device and inode together identify the file, whatever its name becomes; identityProblem()
    // compares them later.
    device = status.st_dev;
    inode = status.st_ino;
    regular = S_ISREG(status.st_mode);
    return true;
}

// Returns an empty text when all is well. Without this check, writes would go on unnoticed into a
// file that was renamed or deleted.
QString BufferedAppender::identityProblem() const
{
    struct stat named
    {
    };
    if (::stat(absoluteName.constData(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return QStringLiteral("the file has been deleted or moved");
        }
        return QStringLiteral("the file cannot be checked: %1").arg(systemReason());
    }
    if (named.st_dev != device || named.st_ino != inode) {
        return QStringLiteral("the file has been replaced by another file");
    }
    return {};
}

// Returns an empty text on success. A write may take just a part: if 60 of 100 bytes go out, the
// loop goes on with the other 40.
QString BufferedAppender::writeBuffer()
{
    struct stat before
    {
    };
    if (::fstat(fd, &before) != 0) {
        return systemReason();
    }
    const char* data = buffer.constData();
    qsizetype left = buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also ends the loop, which could otherwise run forever.
        if (written <= 0) {
            QString reason = written < 0 ? systemReason() : QStringLiteral("the file takes no more bytes");
            // A half line would end the file: cut back to where this flush began.
            if (regular && ::ftruncate(fd, before.st_size) != 0) {
                reason +=
                    QStringLiteral("; the partly written line could not be removed: %1").arg(systemReason());
            }
            return reason;
        }
        data += written;
        left -= written;
    }
    return {};
}

// Returns false so that callers can pass the failure on in one statement.
bool BufferedAppender::fail(const QString& reason, QString* error)
{
    if (error) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(filePath), reason);
    }
    buffer.clear();
    ::close(fd);
    fd = -1;
    return false;
}

bool BufferedAppender::flush(QString* error)
{
    if (!isOpen()) {
        return buffer.isEmpty();
    }
    // Checked even with an empty buffer, so a lost file is noticed when there is nothing to write.
    if (const QString problem = identityProblem(); !problem.isEmpty()) {
        return fail(problem, error);
    }
    if (!buffer.isEmpty()) {
        if (const QString problem = writeBuffer(); !problem.isEmpty()) {
            return fail(problem, error);
        }
        buffer.clear();
    }
    return true;
}

bool BufferedAppender::close(QString* error)
{
    if (!isOpen()) {
        buffer.clear();
        return true;
    }
    // On failure fail() has already closed the descriptor, so it must not be closed again here.
    if (!flush(error)) {
        return false;
    }
    const int result = ::close(fd);
    fd = -1;
    // An interrupted close is not retried or reported: Linux has released the descriptor by then,
    // and its number may already belong to another file.
    if (result != 0 && errno != EINTR) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(filePath), systemReason());
        }
        return false;
    }
    return true;
}

}  // namespace soltara
