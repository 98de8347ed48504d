#include "common/file_writer.h"

#include <QFile>
#include <QSaveFile>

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
