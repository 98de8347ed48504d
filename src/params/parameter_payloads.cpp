/*
 * Builds request texts and reads answer texts, with no state and no access to the link. A request
 * is a command followed by hex fields without separators, so the order and width of the fields are
 * the only thing that tells them apart. The answer readers pick fields by fixed offsets for the
 * same reason. They return nothing as soon as one field they need cannot be read, so a partly
 * decoded answer does not reach a caller.
 */
#include "params/parameter_payloads.h"

#include <QStringList>

#include "link/answer_reader.h"
#include "link/frame_codec.h"

namespace soltara::params {

using link::slHex;
using link::ucHex;
using link::uiHex;
using link::ulHex;

namespace payload {
namespace {

// Id 0x01010095 and instance 1 with "?PR" give "?PR0101009501". Only the low byte of the instance
// is used.
std::string serviceAddress(const char* command, std::uint32_t id, std::uint32_t instance)
{
    return command + ulHex(id) + ucHex(static_cast<std::uint8_t>(instance));
}

// Differs from serviceAddress() in the shorter id field: id 0x1234 and instance 10 with "?VR" give
// "?VR12340A".
std::string vexaAddress(const char* command, std::uint32_t id, std::uint32_t instance)
{
    return command + uiHex(id) + ucHex(static_cast<std::uint8_t>(instance));
}

}  // namespace

std::string readParameter(std::uint32_t id, std::uint32_t instance)
{
    return serviceAddress("?PR", id, instance);
}

std::string writeParameter(std::uint32_t id, std::uint32_t instance, std::int32_t value)
{
    // The value follows the address directly; -1 is appended as "FFFFFFFF".
    return serviceAddress("PS", id, instance) + slHex(value);
}

std::string readLimits(std::uint32_t id, std::uint32_t instance)
{
    return serviceAddress("?PL", id, instance);
}

std::string readSeveral(const std::vector<ParameterAddress>& parameters)
{
    // The count is one byte, so the list may hold at most 255 addresses; 256 would be announced as
    // 00. An empty list gives "?PX00".
    std::string text = "?PX" + ucHex(static_cast<std::uint8_t>(parameters.size()));
    for (const auto& parameter : parameters) {
        text += ulHex(parameter.id) + ucHex(parameter.instance);
    }
    return text;
}

std::string deviceStatus() { return "?DS"; }

std::string reset() { return "RS"; }

std::string uniqueId() { return "?ID"; }

std::string readVexa(std::uint32_t id, std::uint32_t instance) { return vexaAddress("?VR", id, instance); }

std::string writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value)
{
    return vexaAddress("VS", id, instance) + slHex(value);
}

std::string readVexaLimits(std::uint32_t id, std::uint32_t instance)
{
    return vexaAddress("?VL", id, instance);
}

std::string describeVexa(std::uint32_t id, std::uint32_t instance)
{
    return vexaAddress("?VM", id, instance);
}

std::string setAddress(std::int32_t deviceType, std::int32_t serialNumber, std::uint8_t option,
                       std::uint8_t newAddress)
{
    return "SA" + slHex(deviceType) + slHex(serialNumber) + ucHex(option) + ucHex(newAddress);
}

}  // namespace payload

namespace answer {

using link::strictHexField;

std::optional<std::uint32_t> value(std::string_view data) { return strictHexField(data, 0, 8); }

std::optional<sParLimits> limits(std::string_view data)
{
    // The fields take 18 characters: "00BF8000003F800000" is type 0 with the float limits -1.0 and
    // 1.0. An unknown type is passed on unchanged.
    const auto type = strictHexField(data, 0, 2);
    const auto min = strictHexField(data, 2, 8);
    const auto max = strictHexField(data, 10, 8);
    if (!type || !min || !max) {
        return std::nullopt;
    }
    return sParLimits{static_cast<std::uint8_t>(*type), *min, *max};
}

std::optional<std::uint8_t> status(std::string_view data)
{
    const auto byte = strictHexField(data, 0, 2);
    return byte ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*byte)) : std::nullopt;
}

std::optional<QString> uniqueId(std::string_view data)
{
    QStringList groups;
    for (std::size_t i = 0; i < 6; ++i) {
        // The groups start at characters 0, 4, 8 and so on up to 20, so 24 characters are needed.
        const auto group = strictHexField(data, 4 * i, 4);
        if (!group) {
            return std::nullopt;
        }
        // Leading zeros are restored to keep the groups four digits wide: 0x00AB becomes "00AB".
        groups << QStringLiteral("%1").arg(*group, 4, 16, QLatin1Char('0')).toUpper();
    }
    return groups.join(QLatin1Char('-'));
}

std::optional<VexaDescription> vexaDescription(std::string_view data)
{
    const auto type = strictHexField(data, 0, 2);
    // The 28 characters between the two fields are skipped unchecked, and the answer must have at
    // least 38.
    const auto current = strictHexField(data, 30, 8);
    if (!type || !current) {
        return std::nullopt;
    }
    return VexaDescription{static_cast<std::uint8_t>(*type), *current};
}

}  // namespace answer

}  // namespace soltara::params
