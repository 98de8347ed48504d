#include "common/file_writer.h"

#include <QFile>
#include <QSaveFile>

#include "common/file_reader.h"

namespace soltara {
namespace {

bool fail(QString* error, const QString& path, const QString& reason)
{
    if (error) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    }
    return false;
}

}  // namespace

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // A FIFO or a device would block or be replaced by a regular file; a folder cannot be one.
    if (!isAbsentOrRegularFile(path)) {
        return fail(error, path, QStringLiteral("not a regular file"));
    }
    // Unbuffered, so that a short write (a full disk, a size limit) is seen at the write itself;
    // a buffered one only fails silently at the flush.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (file.write(bytes) == bytes.size() && file.commit()) {
            return true;
        }
        return fail(error, path, file.errorString());
    }
    QFile direct(path);
    if (direct.exists() && direct.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (direct.write(bytes) == bytes.size()) {
            return true;
        }
        return fail(error, path, direct.errorString());
    }
    return fail(error, path, file.errorString());
}

}  // namespace soltara
