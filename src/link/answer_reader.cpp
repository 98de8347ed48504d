/*
 * Parses fixed-width hex fields and passes a failure up from digit to field to list, so one bad
 * character voids the whole result.
 */
#include "link/answer_reader.h"

namespace soltara::link {

std::optional<std::uint8_t> strictHexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> strictHexField(std::string_view payload, std::size_t offset, std::size_t digits)
{
    // Eight digits fill the 32 bits of the result. The offset is compared before the subtraction,
    // which would otherwise wrap around for an offset past the end.
    if (digits == 0 || digits > 8 || offset > payload.size() || payload.size() - offset < digits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : payload.substr(offset, digits)) {
        const auto digit = strictHexDigit(c);
        if (!digit) {
            return std::nullopt;
        }
        // Each digit moves the earlier ones up by four bits: "1F" goes from 1 to 16 + 15 = 31.
        value = (value << 4) | *digit;
    }
    return value;
}

std::optional<std::vector<std::uint32_t>> strictHexFields(std::string_view payload, std::size_t count,
                                                          std::size_t digits)
{
    // A count the payload cannot hold fails before anything is reserved for it.
    if (count > 0 && (digits == 0 || count > payload.size() / digits)) {
        return std::nullopt;
    }
    // A count of 0 arrives here whatever the width and gives an empty list, not a failure.
    std::vector<std::uint32_t> values;
    values.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // Characters after the last field are ignored: two fields of two digits from "0A0B0C" give
        // 10 and 11.
        const auto value = strictHexField(payload, k * digits, digits);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

}  // namespace soltara::link
