#pragma once

#include <QByteArray>
#include <QString>

namespace soltara {

/// Replaces a file's content with `bytes`, never leaving it truncated or half-written: the bytes go
/// to a temporary file that is renamed over the old one. Where the folder takes no new files but
/// the file itself may be changed, the file is written directly. False (and `error`, naming the
/// file) when the content could not be written completely.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace soltara
