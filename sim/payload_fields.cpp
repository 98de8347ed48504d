/*
 * Reads fixed-width hex numbers out of a request, checking each character before link::HEXtoNr
 * converts it.
 */
#include "sim/payload_fields.h"

#include "link/frame_codec.h"

namespace soltara::sim {
namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<std::uint32_t> hexField(std::string_view text, std::size_t pos, std::size_t digits)
{
    if (pos + digits > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (!isHex(c)) {
            return std::nullopt;
        }
        // The first digit is the highest: "1F" gives 1, then 31. Beyond eight digits the leading
        // ones are shifted out.
        value = (value << 4) | link::HEXtoNr(c);
    }
    return value;
}

}  // namespace soltara::sim
