#pragma once

#include <QFile>
#include <QString>

namespace soltara::firmware {

/// The firmware file while a run reads it (`BootloaderBinaryReader`). The run holds it open from
/// opening to the end of the download, so the file cannot be swapped underneath a transfer.
class FirmwareSource
{
public:
    /// Opens `path` for reading; false for an empty or invalid path, a missing or unreadable file.
    bool FirmwareSource_fopen(const QString& path);
    bool FirmwareSource_IsEndOfFile() const;
    /// The next character; 0 at the end of the file.
    char FirmwareSource_fgetc();
    void FirmwareSource_fseek(quint32 position);
    void FirmwareSource_fclose();

    bool isOpen() const { return BootloaderBinaryReader.isOpen(); }
    QString fileName() const { return BootloaderBinaryReader.fileName(); }

private:
    QFile BootloaderBinaryReader;
};

}  // namespace soltara::firmware
