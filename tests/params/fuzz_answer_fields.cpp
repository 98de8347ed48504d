// Any bytes as an answer payload, through the strict field reader and every parameter answer parser:
// a field is read only when all its characters are hex digits, and then it is their number; a value
// read writes back as the same digits. A field count from the input never makes a reader allocate
// beyond what the payload can hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "link/answer_reader.h"
#include "params/parameter_payloads.h"

namespace {

using namespace soltara;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

/// Whether the characters at `offset` form a readable field of `digits`.
bool readable(std::string_view payload, std::size_t offset, std::size_t digits)
{
    if (digits == 0 || digits > 8 || offset > payload.size() || payload.size() - offset < digits) {
        return false;
    }
    for (std::size_t i = offset; i < offset + digits; ++i) {
        if (!isHexDigit(payload[i])) {
            return false;
        }
    }
    return true;
}

/// The field's characters, upper case.
std::string upper(std::string_view payload, std::size_t offset, std::size_t digits)
{
    std::string text(payload.substr(offset, digits));
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

/// Whether `value` is what the field holds: written back in as many digits, it gives the same text.
bool field(std::string_view payload, std::size_t offset, std::size_t digits, std::uint32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4) {
        text[i] = kDigits[value & 0xF];
    }
    return value == 0 && text == upper(payload, offset, digits);
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto offset = input.ConsumeIntegral<std::size_t>();
    const auto digits = input.ConsumeIntegral<std::size_t>();
    const auto count = input.ConsumeIntegral<std::size_t>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const std::string_view payload(bytes);

    for (const auto& [at, width] : {std::pair{offset, digits}, std::pair{offset % 64, digits % 10}}) {
        const auto read = link::strictHexField(payload, at, width);
        check(read.has_value() == readable(payload, at, width));
        check(!read || field(payload, at, width, *read));
    }
    for (const auto& [n, width] : {std::pair{count, digits}, std::pair{count % 16, digits % 10}}) {
        const auto fields = link::strictHexFields(payload, n, width);
        bool all = true;
        for (std::size_t k = 0; k < n && all; ++k) {
            all = readable(payload, k * width, width);
        }
        check(fields.has_value() == all);
        check(!fields || fields->size() == n);
        for (std::size_t k = 0; fields && k < n; ++k) {
            check(field(payload, k * width, width, (*fields)[k]));
        }
    }

    const auto value = params::answer::value(payload);
    check(value.has_value() == readable(payload, 0, 8) && (!value || field(payload, 0, 8, *value)));
    const auto status = params::answer::status(payload);
    check(status.has_value() == readable(payload, 0, 2) && (!status || field(payload, 0, 2, *status)));
    const auto limits = params::answer::limits(payload);
    check(limits.has_value() ==
          (readable(payload, 0, 2) && readable(payload, 2, 8) && readable(payload, 10, 8)));
    check(!limits || (field(payload, 0, 2, limits->type) && field(payload, 2, 8, limits->min) &&
                      field(payload, 10, 8, limits->max)));
    const auto description = params::answer::vexaDescription(payload);
    check(description.has_value() == (readable(payload, 0, 2) && readable(payload, 30, 8)));
    check(!description ||
          (field(payload, 0, 2, description->type) && field(payload, 30, 8, description->value)));
    const auto id = params::answer::uniqueId(payload);
    check(id.has_value() == (readable(payload, 0, 8) && readable(payload, 8, 8) && readable(payload, 16, 8)));
    if (id) {
        std::string expected;
        for (std::size_t group = 0; group < 6; ++group) {
            expected += (group ? "-" : "") + upper(payload, 4 * group, 4);
        }
        check(id->toStdString() == expected);
    }
    return 0;
}
