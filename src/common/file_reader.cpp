/*
 * Reads files under a size limit and checks paths before other code opens them. The reader opens
 * first and then judges the open descriptor, so type, size and content all belong to the same
 * file. The two path checks use stat instead: they open nothing, follow links, and treat a missing
 * file as acceptable.
 */
#include "common/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QFile>

namespace soltara {
namespace {

QString failure(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(path, reason);
}

// Must run directly after the failed call, because a later system call may overwrite errno.
QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString tooLarge(qint64 maxBytes) { return QStringLiteral("the file is larger than %1 bytes").arg(maxBytes); }

/// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error)
{
    // Callers build the reason before this returns, so errno is read before the descriptor is
    // closed.
    const auto fail = [&](const QString& reason) -> std::optional<QByteArray> {
        if (error) {
            *error = failure(path, reason);
        }
        return std::nullopt;
    };
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type is checked on
    // the open descriptor, so a file swapped in between cannot slip through.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        return fail(systemReason());
    }
    struct stat status
    {
    };
    if (::fstat(file.get(), &status) != 0) {
        return fail(systemReason());
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(QStringLiteral("not a regular file"));
    }
    if (status.st_size > maxBytes) {
        return fail(tooLarge(maxBytes));
    }
    QByteArray bytes;
    // The size is only a first guess: the loop below corrects it if the file grows or shrinks
    // meanwhile. An empty file starts with a full buffer of zero bytes and so grows before the
    // first read.
    bytes.resize(static_cast<qsizetype>(status.st_size));
    qint64 filled = 0;
    // A file that grows while it is read is read up to the limit plus one byte, to notice it.
    while (true) {
        // A full buffer does not prove the end of the file, so it grows and reads again. With a
        // limit of 100, a 10-byte file fills 10 bytes, the buffer grows to 101, and the next read
        // returns 0 and ends the loop.
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes) {
                return fail(tooLarge(maxBytes));
            }
            bytes.resize(std::min<qint64>(bytes.size() + 64 * 1024, maxBytes + 1));
        }
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (got < 0) {
            // A signal interrupted the read before any byte arrived, so the same read is repeated.
            if (errno == EINTR) {
                continue;
            }
            return fail(systemReason());
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > maxBytes) {
        return fail(tooLarge(maxBytes));
    }
    // Drops the unused tail left by the last growth or by a file that shrank.
    bytes.resize(static_cast<qsizetype>(filled));
    return bytes;
}

std::optional<QString> unreadableFileReason(const QString& path, qint64 maxBytes)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // Only a missing file counts as no problem; other failures, such as a folder that may not
        // be searched, are reported.
        return errno == ENOENT ? std::nullopt : std::optional<QString>(failure(path, systemReason()));
    }
    if (!S_ISREG(status.st_mode)) {
        return failure(path, QStringLiteral("not a regular file"));
    }
    if (status.st_size > maxBytes) {
        return failure(path, tooLarge(maxBytes));
    }
    return std::nullopt;
}

bool isAbsentOrRegularFile(const QString& path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // A link whose target is missing also gives ENOENT and so counts as absent.
        return errno == ENOENT;
    }
    return S_ISREG(status.st_mode);
}

}  // namespace soltara
