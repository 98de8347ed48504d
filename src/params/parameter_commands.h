#pragma once

#include <cstdint>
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
using link::WriteResult;

/// The device's parameter requests as the window uses them. A lost link is followed by `CommError`,
/// so a pass that meets one failure does not wait for the others; a refusal or a malformed answer
/// fails the request alone and keeps the link.
class ParameterCommands
{
public:
    static constexpr std::uint32_t kFlashStatusId = 0x01010095;

    ParameterCommands(link::DeviceLink& link, LimitCache& limits);

    /// A service parameter's 32 bits (integer, or float bit pattern).
    [[nodiscard]] Result<std::int32_t> PAR_Get(std::uint32_t ParID, std::uint32_t Inst);
    /// Writes a service parameter (integer, or float bit pattern); a refusal is a failure.
    [[nodiscard]] WriteResult PAR_Set(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value);
    /// The device status byte, read with a control request while service communication is disabled.
    [[nodiscard]] Result<std::int32_t> GetDeviceStatus();
    [[nodiscard]] Result<sParLimits> PAR_GetLimit(std::uint32_t ParID, std::uint32_t Inst);
    /// Reads the limits and caches them, also when the read failed.
    void PAR_ReadLimitAndStore(std::uint32_t ParID, std::uint32_t Inst);
    /// The flash status value (1: flash busy).
    [[nodiscard]] Result<std::uint32_t> readFlashStatus();
    /// The unique identifier as shown.
    [[nodiscard]] Result<QString> readUniqueId();

    // VexaCom values through service requests.
    /// The 32 bits of a VexaCom parameter.
    [[nodiscard]] Result<std::uint32_t> readVexa(std::uint32_t id, std::uint32_t instance);
    /// Writes a VexaCom parameter's 32 bits; a refusal is a failure.
    [[nodiscard]] WriteResult writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value);
    [[nodiscard]] Result<std::int32_t> readVexaInt(std::uint32_t id, std::uint32_t instance);
    [[nodiscard]] Result<float> readVexaFloat(std::uint32_t id, std::uint32_t instance);

private:
    Result<std::string> serviceQuery(const std::string& payload);

    link::DeviceLink& link;
    LimitCache& limits;
};

/// Reports an answer to `request` that cannot be read to the debug output; the failure it is.
Failure malformedAnswer(link::DeviceLink& link, std::string_view request, std::string_view answer);

}  // namespace soltara::params
