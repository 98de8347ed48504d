#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace soltara {

/// A log file written in whole lines: lines collect in memory and go to the file on `flush`, so a
/// log written many times a second costs one write per flush, and a program killed between flushes
/// leaves a file that ends with the last flushed line. The owner flushes regularly and closes it on
/// exit.
class BufferedAppender
{
public:
    enum class Mode { Replace, Append };

    ~BufferedAppender() { close(); }

    /// Opens (creating) `path`; false and `error`, naming the file, when it cannot be.
    bool open(const QString& path, Mode mode, QString* error);
    bool isOpen() const { return file.isOpen(); }
    QString path() const { return file.fileName(); }

    /// Adds one complete line (with its line end) to the buffer.
    void append(const QByteArray& line) { buffer += line; }
    /// Writes the buffered lines; false and `error`, naming the file, when they could not all be
    /// written (the file is closed then).
    bool flush(QString* error);
    /// Flushes what is buffered and closes; false and `error` when the last lines could not be written.
    bool close(QString* error = nullptr);

private:
    QFile file;
    QByteArray buffer;
};

}  // namespace soltara
