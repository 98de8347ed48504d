/*
 * Answers the requests that read, write and describe service parameters in the shared store.
 * handle checks the fields of "?PR", "?PL" and "PS" itself, since they share a layout, and passes
 * "?PX" and "?SD" to methods of their own. Fields are hex digits at fixed positions, and a request
 * of the wrong length is turned down before the store is touched. A successful write, by either
 * route, is also reported to the plant.
 */
#include "sim/service_parameter_commands.h"

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {

ServiceParameterCommands::ServiceParameterCommands(const FamilyContext& context)
    : store_(context.store), plant_(context.plant), identification_(context.identification)
{}

std::vector<std::string> ServiceParameterCommands::prefixes() const
{
    return {"?PR", "?PL", "PS", "?PX", "?SD"};
}

CommandOutcome ServiceParameterCommands::handle(const CommandRequest& request)
{
    const std::string_view command = request.prefix;
    const std::string_view fields = request.fields();
    if (command == "?PX") {
        return readBulk(fields);
    }
    if (command == "?SD") {
        return downloadSetting(fields);
    }
    const bool write = command == "PS";
    const auto id = hexField(fields, 0, 8);
    const auto instance = hexField(fields, 8, 2);
    // A read has no value field; the 0 only lets the shared check below pass.
    const auto value = write ? hexField(fields, 10, 8) : std::optional<std::uint32_t>(0);
    // Id, instance and value take 8 + 2 + 8 = 18 digits in a write, 10 without the value. The
    // exact length also refuses trailing characters.
    if (fields.size() != (write ? 18u : 10u) || !id || !instance || !value) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    const ParameterKey key = serviceKey(*id, static_cast<std::uint8_t>(*instance));
    if (write) {
        const WriteResult result = store_.write(key, *value);
        if (result != WriteResult::Ok) {
            return CommandOutcome::refuse(result);
        }
        // Reached only after the store took the value, so a refused write leaves the plant
        // unnotified.
        plant_.noteSettingWritten();
        return CommandOutcome::acknowledge();
    }
    if (command == "?PR") {
        const auto raw = store_.raw(key);
        // An empty result does not say why, so lookup is asked for the reason to refuse with.
        return raw ? CommandOutcome::answer(link::ulHex(*raw)) : CommandOutcome::refuse(store_.lookup(key));
    }
    const auto limits = store_.limits(key);  // "?PL"
    if (!limits) {
        return CommandOutcome::refuse(store_.lookup(key));
    }
    return CommandOutcome::answer(link::ucHex(static_cast<std::uint8_t>(limits->type)) +
                                  link::ulHex(limits->minimumRaw) + link::ulHex(limits->maximumRaw));
}

CommandOutcome ServiceParameterCommands::readBulk(std::string_view fields) const
{
    const auto count = hexField(fields, 0, 2);
    // The count is tested before it is used for the length: 3 entries of 10 digits need 2 + 30 =
    // 32 characters.
    if (!count || *count < 1 || *count > 50 || fields.size() != 2 + 10 * *count) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    std::string values;
    values.reserve(8 * *count);
    for (std::size_t i = 0; i < *count; ++i) {
        // Entry 1, the second, has its id at 12 and its instance at 20.
        const auto id = hexField(fields, 2 + 10 * i, 8);
        const auto instance = hexField(fields, 10 + 10 * i, 2);
        if (!id || !instance) {
            return CommandOutcome::refuse(error_code::kMalformedPayload);
        }
        const ParameterKey key = serviceKey(*id, static_cast<std::uint8_t>(*instance));
        const auto value = store_.raw(key);
        if (!value) {
            // One entry that cannot be read refuses the whole request. The values carry no ids, so
            // the receiver can match them to its entries only by position, 8 digits each.
            return CommandOutcome::refuse(store_.lookup(key));
        }
        values += link::ulHex(*value);
    }
    return CommandOutcome::answer(std::move(values));
}

std::uint32_t ServiceParameterCommands::settingCrc(std::uint32_t id, std::uint8_t instance,
                                                   std::uint32_t value) const
{
    // Starts from all ones and is returned without a final inversion. The order of the steps is
    // part of the result: whoever writes a line must feed id, instance, value, identification,
    // version and build in the same order.
    std::uint32_t crc = 0xFFFFFFFFu;
    crc = CRC32Calc(crc, id);
    crc = CRC32Calc(crc, instance);
    crc = CRC32Calc(crc, value);
    for (char c : identification_) {
        // The cast keeps a character above 0x7F from being sign-extended.
        crc = CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    // Version and build are read from the store at each call, so a line made for other values no
    // longer matches.
    crc = CRC32Calc(crc, static_cast<std::uint32_t>(store_.value(serviceKey(pid::kFirmwareVersion))));
    crc = CRC32Calc(crc, static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber))));
    return crc;
}

CommandOutcome ServiceParameterCommands::downloadSetting(std::string_view line)
{
    // "0" taken, "1" refused for its CRC (or for not being a line at all), "2" a valid line whose
    // setting this device cannot take (unknown, read-only or out of range).
    const auto id = hexField(line, 0, 8);
    const auto instance = hexField(line, 8, 2);
    const auto value = hexField(line, 10, 8);
    const auto crc = hexField(line, 18, 8);
    // A line is 8 + 2 + 8 + 8 = 26 digits. The CRC comparison stands last because it dereferences
    // the fields, which the earlier tests have shown to be present.
    if (line.size() != 26 || !id || !instance || !value || !crc ||
        settingCrc(*id, static_cast<std::uint8_t>(*instance), *value) != *crc) {
        return CommandOutcome::answer("1");
    }
    // Nothing is written until the CRC has matched. A failure here becomes an ordinary answer, not
    // a refusal, and the reason is not passed on.
    const WriteResult result = store_.write(serviceKey(*id, static_cast<std::uint8_t>(*instance)), *value);
    if (result != WriteResult::Ok) {
        return CommandOutcome::answer("2");
    }
    plant_.noteSettingWritten();
    return CommandOutcome::answer("0");
}

}  // namespace soltara::sim
