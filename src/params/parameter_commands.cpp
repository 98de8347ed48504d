#include "params/parameter_commands.h"

#include <bit>

#include "common/notifier.h"
#include "link/device_link.h"
#include "params/limit_cache.h"

namespace soltara::params {

WriteFailure failureOf(const link::WriteResult& result)
{
    return result ? std::nullopt : std::optional(result.failure());
}

Failure malformedAnswer(link::DeviceLink& link, std::string_view request, std::string_view answer)
{
    link.notifier().DebugMsg(
        QStringLiteral("Malformed answer to %1: \"%2\"")
            .arg(QString::fromLatin1(request.data(), static_cast<qsizetype>(request.size())),
                 QString::fromLatin1(answer.data(), static_cast<qsizetype>(answer.size()))));
    return {Failure::Garbled, std::nullopt};
}

ParameterCommands::ParameterCommands(link::DeviceLink& deviceLink, LimitCache& cache)
    : link(deviceLink), limits(cache)
{}

Result<std::string> ParameterCommands::serviceQuery(const std::string& payload)
{
    return link.Service_Query(payload);
}

bool ParameterCommands::PAR_Get(std::uint32_t ParID, std::uint32_t Inst, std::int32_t& value)
{
    const auto request = payload::readParameter(ParID, Inst);
    const auto reply = serviceQuery(request);
    if (!reply) {
        return true;
    }
    const auto bits = answer::value(*reply);
    if (!bits) {
        malformedAnswer(link, request, *reply);
        return true;
    }
    value = static_cast<std::int32_t>(*bits);
    return false;
}

bool ParameterCommands::PAR_Set(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value)
{
    return writeParameter(ParID, Inst, value).has_value();
}

WriteFailure ParameterCommands::writeParameter(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value)
{
    return failureOf(link.Service_Set(0, payload::writeParameter(ParID, Inst, value)));
}

std::int32_t ParameterCommands::GetDeviceStatus(std::int32_t& Status)
{
    // With service communication disabled only control requests reach the device.
    const auto request = payload::deviceStatus();
    const auto reply = link.window().disableServiceCommunication() ? link.Control_Query(request)
                                                                   : link.Service_Query(request);
    if (!reply) {
        return 1;
    }
    const auto status = answer::status(*reply);
    if (!status) {
        malformedAnswer(link, request, *reply);
        return 1;
    }
    Status = *status;
    return 0;
}

sParLimits ParameterCommands::PAR_GetLimit(std::uint32_t ParID, std::uint32_t Inst)
{
    const auto request = payload::readLimits(ParID, Inst);
    const auto reply = serviceQuery(request);
    if (!reply) {
        return {};
    }
    const auto read = answer::limits(*reply);
    if (!read) {
        malformedAnswer(link, request, *reply);
        return {};
    }
    return *read;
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
    const auto request = payload::uniqueId();
    const auto reply = serviceQuery(request);
    if (!reply) {
        return std::nullopt;
    }
    auto id = answer::uniqueId(*reply);
    if (!id) {
        malformedAnswer(link, request, *reply);
    }
    return id;
}

Result<std::uint32_t> ParameterCommands::readVexa(std::uint32_t id, std::uint32_t instance)
{
    const auto request = payload::readVexa(id, instance);
    const auto reply = serviceQuery(request);
    if (!reply) {
        return reply.failure();
    }
    const auto bits = answer::value(*reply);
    if (!bits) {
        return malformedAnswer(link, request, *reply);
    }
    return *bits;
}

WriteFailure ParameterCommands::writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value)
{
    return failureOf(link.Service_Set(0, payload::writeVexa(id, instance, value)));
}

std::optional<std::int32_t> ParameterCommands::readVexaInt(std::uint32_t id, std::uint32_t instance)
{
    const auto reply = readVexa(id, instance);
    return reply ? std::optional<std::int32_t>(static_cast<std::int32_t>(*reply)) : std::nullopt;
}

std::optional<float> ParameterCommands::readVexaFloat(std::uint32_t id, std::uint32_t instance)
{
    const auto reply = readVexa(id, instance);
    return reply ? std::optional<float>(std::bit_cast<float>(*reply)) : std::nullopt;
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
    return writeVexa(id, instance, value).has_value();
}

}  // namespace soltara::params
