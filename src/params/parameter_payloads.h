#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

// The device's parameter requests, laid out character by character, and the parsers of their
// answers. Every payload of the program is built here; numbers are fixed-width upper-case hex.
namespace soltara::params {

/// Type, minimum and maximum of one parameter, as the device reports them.
struct sParLimits
{
    static constexpr std::uint8_t kFloat = 0;
    static constexpr std::uint8_t kInteger = 1;
    static constexpr std::uint8_t kInvalid = 255;

    std::uint8_t type = kInvalid;
    std::uint32_t min = 0;  ///< int32 for type 1, float bits for type 0
    std::uint32_t max = 0;

    bool isFloat() const { return type == kFloat; }
    bool isInteger() const { return type == kInteger; }
};

struct ParameterAddress
{
    std::uint32_t id = 0;
    std::uint8_t instance = 0;
};

namespace payload {

std::string readParameter(std::uint32_t id, std::uint32_t instance);                       ///< "?PR"
std::string writeParameter(std::uint32_t id, std::uint32_t instance, std::int32_t value);  ///< "PS"
std::string readLimits(std::uint32_t id, std::uint32_t instance);                          ///< "?PL"
std::string readSeveral(const std::vector<ParameterAddress>& parameters);                  ///< "?PX"
std::string deviceStatus();                                                                ///< "?DS"
std::string reset();                                                                       ///< "RS"
std::string uniqueId();                                                                    ///< "?ID"
std::string readVexa(std::uint32_t id, std::uint32_t instance);                            ///< "?VR"
std::string writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value);       ///< "VS"
std::string readVexaLimits(std::uint32_t id, std::uint32_t instance);                      ///< "?VL"
std::string describeVexa(std::uint32_t id, std::uint32_t instance);                        ///< "?VM"
/// "SA": the device of that type and serial number takes the new address (sent as a broadcast).
std::string setAddress(std::int32_t deviceType, std::int32_t serialNumber, std::uint8_t option,
                       std::uint8_t newAddress);

}  // namespace payload

namespace answer {

// Strict readers: an answer too short for its fields, or with a character that is no hex digit in
// them, gives nothing rather than a value the device never sent.

/// The 32-bit value in the first 8 characters ("?PR", "?VR").
std::optional<std::uint32_t> value(std::string_view data);
/// Type, minimum and maximum ("?PL", "?VL").
std::optional<sParLimits> limits(std::string_view data);
/// The status byte in the first 2 characters ("?DS").
std::optional<std::uint8_t> status(std::string_view data);
/// Six 16-bit groups as "XXXX-XXXX-XXXX-XXXX-XXXX-XXXX" ("?ID").
std::optional<QString> uniqueId(std::string_view data);
/// Type (characters 1-2) and value (characters 31-38) of a "?VM" answer.
struct VexaDescription
{
    std::uint8_t type = 0;
    std::uint32_t value = 0;
};
std::optional<VexaDescription> vexaDescription(std::string_view data);

}  // namespace answer

}  // namespace soltara::params
