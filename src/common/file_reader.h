#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace soltara {

/// Size limits of the files the program reads, each generous for its kind.
namespace fileLimit {
inline constexpr qint64 kIni = 4 * 1024 * 1024;
inline constexpr qint64 kLookupTable = 4 * 1024 * 1024;
inline constexpr qint64 kFirmware = 16 * 1024 * 1024;
inline constexpr qint64 kPassPhrases = 64 * 1024;
}  // namespace fileLimit

/// Reads a regular file of at most `maxBytes` in one piece. A FIFO, a device or a folder is refused
/// without blocking, and so is a larger file. Nothing, and `error` naming the file, on failure.
std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes, QString* error = nullptr);

/// Why `path` cannot be read as a regular file of at most `maxBytes`, or nothing when it can (or
/// does not exist). For readers that open the file themselves.
std::optional<QString> unreadableFileReason(const QString& path, qint64 maxBytes);

/// True when nothing exists at `path` or it is a regular file (a link to one counts).
bool isAbsentOrRegularFile(const QString& path);

}  // namespace soltara
