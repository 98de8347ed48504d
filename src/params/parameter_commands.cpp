#include "params/parameter_commands.h"

#include <bit>

#include "link/routing.h"
#include "params/limit_cache.h"

namespace soltara::params {

ParameterCommands::ParameterCommands(link::DeviceLink& deviceLink, LimitCache& cache)
    : link(deviceLink), limits(cache)
{}

bool ParameterCommands::PAR_Get(std::uint32_t ParID, std::uint32_t Inst, std::int32_t& value)
{
    if (link.Service_Query(0, payload::readParameter(ParID, Inst))) {
        link.CommError();
        return true;
    }
    value = static_cast<std::int32_t>(answer::value(link.answer()));
    return false;
}

bool ParameterCommands::PAR_Set(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value)
{
    if (link.Service_Set(0, payload::writeParameter(ParID, Inst, value)) != 0) {
        link.CommError();
        return true;
    }
    return false;
}

std::int32_t ParameterCommands::GetDeviceStatus(std::int32_t& Status)
{
    // With service communication disabled only control requests reach the device.
    const bool failed = link.window().disableServiceCommunication()
                            ? link.Control_Query(0, payload::deviceStatus())
                            : link.Service_Query(0, payload::deviceStatus());
    if (failed) {
        link.CommError();
        return 1;
    }
    Status = answer::status(link.answer());
    return 0;
}

sParLimits ParameterCommands::PAR_GetLimit(std::uint32_t ParID, std::uint32_t Inst)
{
    if (link.Service_Query(0, payload::readLimits(ParID, Inst))) {
        link.CommError();
        return {};
    }
    return answer::limits(link.answer());
}

void ParameterCommands::PAR_ReadLimitAndStore(std::uint32_t ParID, std::uint32_t Inst)
{
    limits.PAR_LimitStoreSaveNewLimit(ParID, static_cast<std::uint8_t>(Inst), PAR_GetLimit(ParID, Inst));
}

std::optional<std::uint32_t> ParameterCommands::readFlashStatus()
{
    std::int32_t value = 0;
    if (PAR_Get(kFlashStatusId, 1, value)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<QString> ParameterCommands::readUniqueId()
{
    if (link.Service_Query(0, payload::uniqueId())) {
        link.CommError();
        return std::nullopt;
    }
    return answer::uniqueId(link.answer());
}

std::optional<std::int32_t> ParameterCommands::readVexaInt(std::uint32_t id, std::uint32_t instance)
{
    if (link.query(link::Route::Service, payload::readVexa(id, instance)) != link::Outcome::Ok) {
        link.CommError();
        return std::nullopt;
    }
    return static_cast<std::int32_t>(answer::value(link.answer()));
}

std::optional<float> ParameterCommands::readVexaFloat(std::uint32_t id, std::uint32_t instance)
{
    if (link.query(link::Route::Service, payload::readVexa(id, instance)) != link::Outcome::Ok) {
        link.CommError();
        return std::nullopt;
    }
    return std::bit_cast<float>(answer::value(link.answer()));
}

std::int32_t ParameterCommands::vexaReadInt(std::uint32_t id, std::uint32_t instance)
{
    return readVexaInt(id, instance).value_or(0);
}

float ParameterCommands::vexaReadFloat(std::uint32_t id, std::uint32_t instance)
{
    return readVexaFloat(id, instance).value_or(1.0f);
}

bool ParameterCommands::vexaWriteInt(std::uint32_t id, std::uint32_t instance, std::int32_t value)
{
    if (link.Service_Set(0, payload::writeVexa(id, instance, value)) != 0) {
        link.CommError();
        return true;
    }
    return false;
}

}  // namespace soltara::params
