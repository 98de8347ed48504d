#include "params/parameter_payloads.h"

#include <cstring>

#include <QStringList>

#include "link/frame_codec.h"

namespace soltara::params {

using link::HexToUc;
using link::HexToUi;
using link::HexToUl;
using link::slHex;
using link::ucHex;
using link::uiHex;
using link::ulHex;

namespace payload {
namespace {

std::string serviceAddress(const char* command, std::uint32_t id, std::uint32_t instance)
{
    return command + ulHex(id) + ucHex(static_cast<std::uint8_t>(instance));
}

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
    return serviceAddress("PS", id, instance) + slHex(value);
}

std::string readLimits(std::uint32_t id, std::uint32_t instance)
{
    return serviceAddress("?PL", id, instance);
}

std::string readSeveral(const std::vector<ParameterAddress>& parameters)
{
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
namespace {

// A field past the end of a short answer reads as 0 instead of whatever follows the text.
const char* fieldAt(const char* data, std::size_t offset)
{
    static constexpr char kEmpty[] = "";
    return ::strnlen(data, offset) < offset ? kEmpty : data + offset;
}

}  // namespace

std::uint32_t value(const char* data) { return HexToUl(data); }

sParLimits limits(const char* data)
{
    sParLimits result;
    result.type = HexToUc(data);
    result.min = HexToUl(fieldAt(data, 2));
    result.max = HexToUl(fieldAt(data, 10));
    return result;
}

std::uint8_t status(const char* data) { return HexToUc(data); }

QString uniqueId(const char* data)
{
    QStringList groups;
    for (int i = 0; i < 6; ++i) {
        groups << QStringLiteral("%1")
                      .arg(HexToUi(fieldAt(data, static_cast<std::size_t>(4 * i))), 4, 16, QLatin1Char('0'))
                      .toUpper();
    }
    return groups.join(QLatin1Char('-'));
}

std::uint32_t severalValue(const char* data, std::size_t index) { return HexToUl(fieldAt(data, 8 * index)); }

VexaDescription vexaDescription(const char* data) { return {HexToUc(data), HexToUl(fieldAt(data, 30))}; }

}  // namespace answer

}  // namespace soltara::params
