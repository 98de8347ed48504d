#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>

namespace soltara::test {

/// One Intel HEX record with its checksum.
inline std::string hexRecord(int type, int address, const std::vector<std::uint8_t>& data)
{
    std::string text = ":";
    char field[16];
    int sum = static_cast<int>(data.size()) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
    std::snprintf(field, sizeof field, "%02X%04X%02X", static_cast<int>(data.size()), address & 0xFFFF, type);
    text += field;
    for (const std::uint8_t byte : data) {
        std::snprintf(field, sizeof field, "%02X", byte);
        text += field;
        sum += byte;
    }
    std::snprintf(field, sizeof field, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + field;
}

/// A firmware file: an extended linear address record, data records and the end-of-file record; and
/// the image a bootloader collects from it.
struct FirmwareImage
{
    std::vector<std::string> lines;
    std::map<std::uint32_t, std::uint8_t> bytes;

    QByteArray text(const char* lineEnd) const
    {
        QByteArray file;
        for (const auto& line : lines) {
            file += QByteArray::fromStdString(line) + lineEnd;
        }
        return file;
    }
};

/// `dataRecords` records of `recordBytes` bytes from 0x08000000 on, a new extended linear address
/// record at every 64 KiB.
inline FirmwareImage makeFirmwareImage(int dataRecords, int recordBytes = 16)
{
    constexpr std::uint32_t kBase = 0x08000000;
    FirmwareImage image;
    std::uint32_t segment = 0xFFFFFFFF;
    for (int r = 0; r < dataRecords; ++r) {
        const auto offset = static_cast<std::uint32_t>(r * recordBytes);
        const std::uint32_t address = kBase + offset;
        if ((address >> 16) != segment) {
            segment = address >> 16;
            image.lines.push_back(hexRecord(
                4, 0, {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment)}));
        }
        std::vector<std::uint8_t> data;
        for (int i = 0; i < recordBytes; ++i) {
            data.push_back(static_cast<std::uint8_t>((offset + i) * 7 + 3));
            image.bytes[address + i] = data.back();
        }
        image.lines.push_back(hexRecord(0, static_cast<int>(address & 0xFFFF), data));
    }
    image.lines.push_back(hexRecord(1, 0, {}));
    return image;
}

}  // namespace soltara::test
