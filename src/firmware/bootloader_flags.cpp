/*
 * Turns the flag word of a bootloader answer into text for the user. flagErrorText walks a table
 * of error bits and formats the first match together with the whole flag word. The bits for
 * active, cleared and verified are not in the table, so a word that only reports progress gives no
 * text. generalErrorText puts a similar heading on errors that have no flag word.
 */
#include "firmware/bootloader_flags.h"

namespace soltara::firmware {
namespace {

// Tested in this order: the first set bit names the error, "unspecified" only when no other is set.
constexpr struct
{
    std::uint32_t bit;
    const char* message;
} kErrors[] = {
    {0x10, "CRC error detected in the downloaded file.\nPlease 'Reset' and try again."},
    {0x20,
     "The Firmware Identification String does not match. The downloaded firmware is not intended for "
     "this device.\nPlease 'Reset'."},
    {0x40, "This firmware is not made for this firmware branch.\nPlease 'Reset'."},
    {0x80, "The firmware is too old for this device.\nPlease 'Reset'."},
    {0x100, "AES decryption failure.\nThe code was encrypted with an different key.\nPlease 'Reset'."},
    {0x200,
     "This firmware is too new for the currently installed firmware version.\nPlease check the Software "
     "Release Notes. An intermediate firmware might be needed.\nPlease 'Reset'."},
    {0x400,
     "Unencrypted firmware file detected.\nIt is not possible to install this firmware anymore. Please "
     "contact the manufacturer.\nPlease 'Reset'."},
    {flag::kUnspecified, "Unspecified error"},
};

}  // namespace

std::optional<QString> flagErrorText(std::uint32_t flags)
{
    for (const auto& error : kErrors) {
        // 0x18 holds both 0x10 and 0x8 and gives the CRC message with "Flags: 0x18"; 0x5 matches
        // no entry and gives nothing.
        if ((flags & error.bit) != 0) {
            return QStringLiteral("Firmware Update Error:\n%1\nFlags: 0x%2")
                .arg(QLatin1String(error.message), QString::number(flags, 16).toUpper());
        }
    }
    return std::nullopt;
}

QString generalErrorText(const QString& text) { return QStringLiteral("Firmware Update Error\n") + text; }

}  // namespace soltara::firmware
