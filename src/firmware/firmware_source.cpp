/*
 * Wraps one QFile in calls modelled on the C file functions, with a closed file treated as one
 * that has reached its end.
 */
#include "firmware/firmware_source.h"

#include <QFileInfo>

namespace soltara::firmware {

bool FirmwareSource::FirmwareSource_fopen(const QString& path)
{
    // Comes first because QFile does not take a new name while it is open. A failed open therefore
    // leaves no earlier file open either.
    FirmwareSource_fclose();
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    BootloaderBinaryReader.setFileName(path);
    return BootloaderBinaryReader.open(QIODevice::ReadOnly);
}

bool FirmwareSource::FirmwareSource_IsEndOfFile() const
{
    return !BootloaderBinaryReader.isOpen() || BootloaderBinaryReader.atEnd();
}

char FirmwareSource::FirmwareSource_fgetc()
{
    char c = 0;
    // A zero byte in the file gives the same result as its end; FirmwareSource_IsEndOfFile tells
    // them apart.
    return BootloaderBinaryReader.isOpen() && BootloaderBinaryReader.getChar(&c) ? c : '\0';
}

void FirmwareSource::FirmwareSource_fseek(quint32 position)
{
    if (BootloaderBinaryReader.isOpen()) {
        BootloaderBinaryReader.seek(position);
    }
}

void FirmwareSource::FirmwareSource_fclose()
{
    if (BootloaderBinaryReader.isOpen()) {
        BootloaderBinaryReader.close();
    }
}

}  // namespace soltara::firmware
