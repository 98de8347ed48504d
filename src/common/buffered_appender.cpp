#include "common/buffered_appender.h"

#include <QDir>

namespace soltara {

bool BufferedAppender::open(const QString& path, Mode mode, QString* error)
{
    close();
    buffer.clear();
    file.setFileName(path);
    const QIODevice::OpenMode openMode =
        QIODevice::WriteOnly | (mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate);
    if (!file.open(openMode)) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        }
        return false;
    }
    return true;
}

bool BufferedAppender::flush(QString* error)
{
    if (!file.isOpen()) {
        return buffer.isEmpty();
    }
    if (!buffer.isEmpty()) {
        const qint64 written = file.write(buffer);
        if (written != buffer.size() || !file.flush()) {
            if (error) {
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()),
                                                      file.errorString());
            }
            buffer.clear();
            file.close();
            return false;
        }
        buffer.clear();
    }
    return true;
}

bool BufferedAppender::close(QString* error)
{
    if (!file.isOpen()) {
        buffer.clear();
        return true;
    }
    const bool flushed = flush(error);
    file.close();
    return flushed;
}

}  // namespace soltara
