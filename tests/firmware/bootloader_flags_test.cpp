/*
 * Checks the user texts made from a bootloader's flag word: which error is named when several bits
 * are set, and when there is none.
 */
#include "firmware/bootloader_flags.h"

#include <gtest/gtest.h>

using namespace soltara::firmware;

TEST(BootloaderFlags, TheFirstErrorInOrderNamesTheFlagWord)
{
    struct Case
    {
        std::uint32_t flags;
        const char* text;
    };
    // In 0x88 and 0x40C the bit 0x8 is set too, but its "Unspecified error" appears just when no
    // error with a text of its own is present. In 0xFFFFFF10 the CRC error at 0x10 wins over the
    // higher bits. The word is printed in upper-case hexadecimal without leading zeros.
    const Case cases[] = {
        {0x11,
         "Firmware Update Error:\nCRC error detected in the downloaded file.\nPlease 'Reset' and try "
         "again.\nFlags: 0x11"},
        {0x88,
         "Firmware Update Error:\nThe firmware is too old for this device.\nPlease 'Reset'.\nFlags: 0x88"},
        {0x8, "Firmware Update Error:\nUnspecified error\nFlags: 0x8"},
        {0x460,
         "Firmware Update Error:\nThe Firmware Identification String does not match. The downloaded firmware "
         "is not intended for this device.\nPlease 'Reset'.\nFlags: 0x460"},
        {0x40C,
         "Firmware Update Error:\nUnencrypted firmware file detected.\nIt is not possible to install "
         "this firmware anymore. Please contact the manufacturer.\nPlease 'Reset'.\nFlags: 0x40C"},
        {0xFFFFFF10,
         "Firmware Update Error:\nCRC error detected in the downloaded file.\nPlease 'Reset' and "
         "try again.\nFlags: 0xFFFFFF10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flagErrorText(c.flags), std::optional<QString>(QString::fromLatin1(c.text))) << c.flags;
    }
    // The progress bits alone are no error.
    for (const std::uint32_t flags : {0x0u, 0x1u, 0x2u, 0x4u, 0x7u}) {
        // The empty optional is what tells progress from failure; 0x7 has all three progress bits
        // set.
        EXPECT_FALSE(flagErrorText(flags).has_value()) << flags;
    }
    // Without a flag word the heading has no colon and no flags line follows.
    EXPECT_EQ(generalErrorText(QStringLiteral("Cannot open the chosen file.")),
              QStringLiteral("Firmware Update Error\nCannot open the chosen file."));
}
