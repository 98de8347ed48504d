/*
 * Performs parameter requests as one exchange each: build the payload, send it through the device
 * link, decode the answer strictly. The outcome is either a typed value or a failure, and no read
 * substitutes a default value for a failed one. Most reads go through serviceQuery(), while the
 * status read can switch to a control request. The typed reads are layers over raw 32-bit reads
 * and only reinterpret the bits. PAR_ReadLimitAndStore() is the one method that changes the limit
 * cache.
 */
#include "params/parameter_commands.h"

#include <bit>
#include <utility>

#include "common/notifier.h"
#include "link/device_link.h"
#include "params/limit_cache.h"

namespace soltara::params {

// Logs the request with the answer, then returns the failure for the caller to pass on. The
// lengths are given explicitly because a string_view need not end in a zero.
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

Result<std::int32_t> ParameterCommands::PAR_Get(std::uint32_t ParID, std::uint32_t Inst)
{
    const auto request = payload::readParameter(ParID, Inst);
    const auto reply = serviceQuery(request);
    if (!reply) {
        return reply.failure();
    }
    const auto bits = answer::value(*reply);
    if (!bits) {
        return malformedAnswer(link, request, *reply);
    }
    // Keeps all 32 bits: an answer of "FFFFFFFF" becomes -1, and a float stays a bit pattern for
    // the caller to reinterpret.
    return static_cast<std::int32_t>(*bits);
}

WriteResult ParameterCommands::PAR_Set(std::uint32_t ParID, std::uint32_t Inst, std::int32_t value)
{
    return link.Service_Set(0, payload::writeParameter(ParID, Inst, value));
}

Result<std::int32_t> ParameterCommands::GetDeviceStatus()
{
    // With service communication disabled only control requests reach the device.
    const auto request = payload::deviceStatus();
    const auto reply = link.window().settings().serviceCommunicationDisabled ? link.Control_Query(request)
                                                                             : link.Service_Query(request);
    if (!reply) {
        return reply.failure();
    }
    const auto status = answer::status(*reply);
    if (!status) {
        return malformedAnswer(link, request, *reply);
    }
    // The status is a single byte, so a successful result lies between 0 and 255.
    return static_cast<std::int32_t>(*status);
}

Result<sParLimits> ParameterCommands::PAR_GetLimit(std::uint32_t ParID, std::uint32_t Inst)
{
    const auto request = payload::readLimits(ParID, Inst);
    const auto reply = serviceQuery(request);
    if (!reply) {
        return reply.failure();
    }
    const auto read = answer::limits(*reply);
    if (!read) {
        return malformedAnswer(link, request, *reply);
    }
    return *read;
}

void ParameterCommands::PAR_ReadLimitAndStore(std::uint32_t ParID, std::uint32_t Inst)
{
    // A failed read stores invalid limits too: the pair's limits from an earlier connection may
    // belong to another device, so its entry shows "Typ Err" until a read succeeds.
    const auto read = PAR_GetLimit(ParID, Inst);
    const sParLimits invalid;
    // The cache is keyed by an 8-bit instance, the same low byte the request carries, so instance
    // 257 would be both read and stored as 1.
    limits.PAR_LimitStoreSaveNewLimit(ParID, static_cast<std::uint8_t>(Inst), read ? *read : invalid);
}

Result<std::uint32_t> ParameterCommands::readFlashStatus()
{
    const auto value = PAR_Get(kFlashStatusId, 1);
    if (!value) {
        // Only the failure is handed on; the result needs a different value type.
        return value.failedAs<std::uint32_t>();
    }
    // Undoes the signed reading of PAR_Get() without changing a bit: -1 becomes 4294967295 again.
    return static_cast<std::uint32_t>(*value);
}

Result<QString> ParameterCommands::readUniqueId()
{
    const auto request = payload::uniqueId();
    const auto reply = serviceQuery(request);
    if (!reply) {
        return reply.failure();
    }
    auto id = answer::uniqueId(*reply);
    if (!id) {
        return malformedAnswer(link, request, *reply);
    }
    // Moves the text out of the optional instead of copying it.
    return *std::move(id);
}

// Returns the bits uninterpreted, because the answer carries no type; readVexaInt() and
// readVexaFloat() choose the reading.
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

WriteResult ParameterCommands::writeVexa(std::uint32_t id, std::uint32_t instance, std::int32_t value)
{
    return link.Service_Set(0, payload::writeVexa(id, instance, value));
}

Result<std::int32_t> ParameterCommands::readVexaInt(std::uint32_t id, std::uint32_t instance)
{
    const auto bits = readVexa(id, instance);
    if (!bits) {
        return bits.failedAs<std::int32_t>();
    }
    // Two's complement reading: 0xFFFFFFFE becomes -2.
    return static_cast<std::int32_t>(*bits);
}

Result<float> ParameterCommands::readVexaFloat(std::uint32_t id, std::uint32_t instance)
{
    const auto bits = readVexa(id, instance);
    if (!bits) {
        return bits.failedAs<float>();
    }
    // Reinterprets the bits, so 0x3F800000 becomes 1.0; a numeric conversion would give
    // 1065353216.
    return std::bit_cast<float>(*bits);
}

}  // namespace soltara::params
