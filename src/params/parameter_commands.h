#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "link/result.h"
#include "params/parameter_payloads.h"

namespace soltara::link {
class DeviceLink;
}

namespace soltara::params {

class LimitCache;

using link::Failure;
using link::Result;

/// A write's failure; nothing when the device acknowledged it.
using WriteFailure = std::optional<Failure>;

/// The failure of a write, or nothing when it was acknowledged.
WriteFailure failureOf(const link::WriteResult& result);

/// The device's parameter requests as the window uses them. A lost link is followed by `CommError`,
/// so a pass that meets one failure does not wait for the others; a refusal or a malformed answer
/// fails the request alone and keeps the link.
class ParameterCommands
{
public:
    static constexpr std::uint32_t kFlashStatusId = 0x01010095;

    ParameterCommands(link::DeviceLink& link, LimitCache& limits);

    /// Reads a service parameter's 32 bits; true on failure (`value` untouched).
    [[nodiscard]] bool PAR_Get(std::uint32_t ParID, std::uint32_t Inst, std::int32_t& value);
    /// Writes a service parameter (integer, or float bit pattern); true on failure or refusal.
    [[nodiscard]] bool PAR_Set(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value);
    /// The same with the reason of a failure.
    [[nodiscard]] WriteFailure writeParameter(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value);
    /// Reads the device status byte; 0 on success, 1 on failure.
    [[nodiscard]] std::int32_t GetDeviceStatus(std::int32_t& Status);
    /// Reads a parameter's limits; type 255 on failure.
    sParLimits PAR_GetLimit(std::uint32_t ParID, std::uint32_t Inst);
    /// Reads the limits and caches them, also when the read failed.
    void PAR_ReadLimitAndStore(std::uint32_t ParID, std::uint32_t Inst);
    /// The flash status value (1: flash busy), or nothing when the read failed.
    std::optional<std::uint32_t> readFlashStatus();
    /// The unique identifier as shown, or nothing when the read failed.
    std::optional<QString> readUniqueId();

    // VexaCom values through service requests.
    /// The 32 bits of a VexaCom parameter, or why there are none.
    [[nodiscard]] Result<std::uint32_t> readVexa(std::uint32_t id, std::uint32_t instance);
    /// Writes a VexaCom parameter's 32 bits.
    [[nodiscard]] WriteFailure writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value);
    /// The integer value, or nothing when the read failed.
    [[nodiscard]] std::optional<std::int32_t> readVexaInt(std::uint32_t id, std::uint32_t instance);
    /// The float value, or nothing when the read failed.
    [[nodiscard]] std::optional<float> readVexaFloat(std::uint32_t id, std::uint32_t instance);
    /// The integer value, or 0 when the read failed.
    [[nodiscard]] std::int32_t vexaReadInt(std::uint32_t id, std::uint32_t instance);
    /// The float value, or 1.0 when the read failed.
    [[nodiscard]] float vexaReadFloat(std::uint32_t id, std::uint32_t instance);
    /// True on failure or refusal.
    [[nodiscard]] bool vexaWriteInt(std::uint32_t id, std::uint32_t instance, std::int32_t value);

private:
    Result<std::string> serviceQuery(const std::string& payload);

    link::DeviceLink& link;
    LimitCache& limits;
};

/// Reports an answer to `request` that cannot be read to the debug output; the failure it is.
Failure malformedAnswer(link::DeviceLink& link, std::string_view request, std::string_view answer);

}  // namespace soltara::params
