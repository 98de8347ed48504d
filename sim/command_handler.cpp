#include "sim/command_handler.h"

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/request_codec.h"

namespace soltara::sim {
namespace {

using Kind = CommandOutcome::Kind;

CommandOutcome answer(std::string payload)
{
    CommandOutcome outcome;
    outcome.kind = Kind::Answer;
    outcome.payload = std::move(payload);
    return outcome;
}

CommandOutcome acknowledge()
{
    CommandOutcome outcome;
    outcome.kind = Kind::Acknowledge;
    return outcome;
}

CommandOutcome refuse(std::uint8_t code)
{
    CommandOutcome outcome;
    outcome.kind = Kind::Error;
    outcome.errorCode = code;
    return outcome;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

/// Reads `digits` hex digits at `pos`; nothing when a character is not a hex digit. Unlike the
/// program's lenient decoders, the device refuses a malformed request instead of guessing.
std::optional<std::uint32_t> hexField(std::string_view text, std::size_t pos, std::size_t digits)
{
    if (pos + digits > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (!isHex(c)) {
            return std::nullopt;
        }
        value = (value << 4) | link::HEXtoNr(c);
    }
    return value;
}

std::uint8_t errorFor(WriteResult result)
{
    switch (result) {
        case WriteResult::UnknownId:
            return error_code::kUnknownParameter;
        case WriteResult::UnknownInstance:
            return error_code::kUnknownInstance;
        case WriteResult::ReadOnly:
            return error_code::kReadOnly;
        case WriteResult::OutOfRange:
            return error_code::kOutOfRange;
        case WriteResult::Ok:
            break;
    }
    return 0;
}

}  // namespace

CommandHandler::CommandHandler(ParameterStore& store, PlantModel& plant, std::string identification)
    : store_(store), plant_(plant), identification_(std::move(identification))
{}

CommandOutcome CommandHandler::handle(std::string_view payload, DeviceStatus status)
{
    const auto command = [&payload](std::string_view name) { return payload.starts_with(name); };
    const auto fields = [&payload](std::size_t length) { return payload.size() == length; };

    if (command("?BI")) {
        return {};  // the program's probe for another device family: not ours, never answered
    }
    if (command("?IF")) {
        return fields(3) ? answer(identification_) : refuse(error_code::kMalformedPayload);
    }
    if (command("?VI")) {
        if (!fields(3)) {
            return refuse(error_code::kMalformedPayload);
        }
        const auto version = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kFirmwareVersion)));
        const auto build = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber)));
        return answer(link::uiHex(version) + link::uiHex(build));
    }
    if (command("?ID")) {
        if (!fields(3)) {
            return refuse(error_code::kMalformedPayload);
        }
        const auto type = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kDeviceTypeService)));
        const auto serial = *store_.raw(serviceKey(pid::kSerialNumber));
        const auto hardware =
            static_cast<std::uint32_t>(store_.value(serviceKey(pid::kHardwareVersionService)));
        const auto build = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber)));
        return answer(link::uiHex(type >> 16) + link::uiHex(type) + link::uiHex(serial >> 16) +
                      link::uiHex(serial) + link::uiHex(hardware) + link::uiHex(build));
    }
    if (command("?DS")) {
        return fields(3) ? answer(link::ucHex(static_cast<std::uint8_t>(status)))
                         : refuse(error_code::kMalformedPayload);
    }
    if (command("CS")) {
        const auto speed = fields(10) ? hexField(payload, 2, 8) : std::nullopt;
        if (!speed) {
            return refuse(error_code::kMalformedPayload);
        }
        if (*speed < kMinSpeed || *speed > kMaxSpeed) {
            return refuse(error_code::kOutOfRange);
        }
        CommandOutcome outcome = acknowledge();
        outcome.newSpeed = *speed;
        return outcome;
    }
    if (command("RS")) {
        if (!fields(2)) {
            return refuse(error_code::kMalformedPayload);
        }
        CommandOutcome outcome = acknowledge();
        outcome.reset = true;
        return outcome;
    }
    if (command("?PR") || command("?PL") || command("PS")) {
        const bool write = command("PS");
        const std::size_t at = write ? 2 : 3;
        const auto id = hexField(payload, at, 8);
        const auto instance = hexField(payload, at + 8, 2);
        const auto value = write ? hexField(payload, at + 10, 8) : std::optional<std::uint32_t>(0);
        if (!fields(write ? 20 : 13) || !id || !instance || !value) {
            return refuse(error_code::kMalformedPayload);
        }
        const ParameterKey key = serviceKey(*id, static_cast<std::uint8_t>(*instance));
        if (write) {
            return writeParameter(key, *value);
        }
        return command("?PR") ? readParameter(key) : readLimits(key);
    }
    if (command("?PX")) {
        return readBulk(payload.substr(3));
    }
    if (command("?VR") || command("?VL") || command("?VM") || command("VS")) {
        const bool write = command("VS");
        const std::size_t at = write ? 2 : 3;
        const auto id = hexField(payload, at, 4);
        const auto instance = hexField(payload, at + 4, 2);
        const auto value = write ? hexField(payload, at + 6, 8) : std::optional<std::uint32_t>(0);
        if (!fields(write ? 16 : 9) || !id || !instance || !value) {
            return refuse(error_code::kMalformedPayload);
        }
        const ParameterKey key = vexaKey(*id, static_cast<std::uint8_t>(*instance));
        if (write) {
            CommandOutcome outcome = writeParameter(key, *value);
            if (outcome.kind == Kind::Acknowledge && *id == vid::kSelfCheckTrigger && *value == 1) {
                plant_.runSelfCheck();
            }
            return outcome;
        }
        if (command("?VR")) {
            return readParameter(key);
        }
        return command("?VL") ? readLimits(key) : describe(key);
    }
    if (command("?SD")) {
        return downloadSetting(payload.substr(3));
    }
    if (command("SA")) {
        return setAddress(payload.substr(2));
    }
    return refuse(error_code::kUnknownCommand);
}

CommandOutcome CommandHandler::lookupError(const ParameterKey& key) const
{
    return refuse(store_.lookup(key) == Lookup::UnknownInstance ? error_code::kUnknownInstance
                                                                : error_code::kUnknownParameter);
}

CommandOutcome CommandHandler::readParameter(const ParameterKey& key) const
{
    const auto value = store_.raw(key);
    return value ? answer(link::ulHex(*value)) : lookupError(key);
}

CommandOutcome CommandHandler::writeParameter(const ParameterKey& key, std::uint32_t value)
{
    const WriteResult result = store_.write(key, value);
    if (result != WriteResult::Ok) {
        return refuse(errorFor(result));
    }
    plant_.noteSettingWritten();
    return acknowledge();
}

CommandOutcome CommandHandler::readLimits(const ParameterKey& key) const
{
    const auto limits = store_.limits(key);
    if (!limits) {
        return lookupError(key);
    }
    return answer(link::ucHex(static_cast<std::uint8_t>(limits->type)) + link::ulHex(limits->minimumRaw) +
                  link::ulHex(limits->maximumRaw));
}

CommandOutcome CommandHandler::readBulk(std::string_view fields) const
{
    const auto count = hexField(fields, 0, 2);
    if (!count || *count < 1 || *count > 50 || fields.size() != 2 + 10 * *count) {
        return refuse(error_code::kMalformedPayload);
    }
    std::string values;
    values.reserve(8 * *count);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto id = hexField(fields, 2 + 10 * i, 8);
        const auto instance = hexField(fields, 10 + 10 * i, 2);
        if (!id || !instance) {
            return refuse(error_code::kMalformedPayload);
        }
        const ParameterKey key = serviceKey(*id, static_cast<std::uint8_t>(*instance));
        const auto value = store_.raw(key);
        if (!value) {
            return lookupError(key);
        }
        values += link::ulHex(*value);
    }
    return answer(std::move(values));
}

CommandOutcome CommandHandler::describe(const ParameterKey& key) const
{
    const auto definition = store_.definition(key);
    const auto limits = store_.limits(key);
    const auto value = store_.raw(key);
    if (!definition || !limits || !value) {
        return lookupError(key);
    }
    // type, minimum, maximum, default, flags (bit 0: writable), value, instance
    const std::uint32_t flags = definition->access == Access::ReadWrite ? 1 : 0;
    return answer(link::ucHex(static_cast<std::uint8_t>(limits->type)) + link::ulHex(limits->minimumRaw) +
                  link::ulHex(limits->maximumRaw) +
                  link::ulHex(ParameterStore::encode(definition->type, definition->defaultValue)) +
                  link::uiHex(flags) + link::ulHex(*value) + link::ucHex(key.instance));
}

std::uint32_t CommandHandler::settingCrc(std::uint32_t id, std::uint8_t instance, std::uint32_t value) const
{
    std::uint32_t crc = 0xFFFFFFFFu;
    crc = CRC32Calc(crc, id);
    crc = CRC32Calc(crc, instance);
    crc = CRC32Calc(crc, value);
    for (char c : identification_) {
        crc = CRC32Calc(crc, static_cast<std::uint8_t>(c));
    }
    crc = CRC32Calc(crc, static_cast<std::uint32_t>(store_.value(serviceKey(pid::kFirmwareVersion))));
    crc = CRC32Calc(crc, static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber))));
    return crc;
}

CommandOutcome CommandHandler::downloadSetting(std::string_view line)
{
    // "0" taken, "1" refused for its CRC (or for not being a line at all), "2" a valid line whose
    // setting this device cannot take (unknown, read-only or out of range).
    const auto id = hexField(line, 0, 8);
    const auto instance = hexField(line, 8, 2);
    const auto value = hexField(line, 10, 8);
    const auto crc = hexField(line, 18, 8);
    if (line.size() != 26 || !id || !instance || !value || !crc ||
        settingCrc(*id, static_cast<std::uint8_t>(*instance), *value) != *crc) {
        return answer("1");
    }
    const WriteResult result = store_.write(serviceKey(*id, static_cast<std::uint8_t>(*instance)), *value);
    if (result != WriteResult::Ok) {
        return answer("2");
    }
    plant_.noteSettingWritten();
    return answer("0");
}

CommandOutcome CommandHandler::setAddress(std::string_view fields)
{
    const auto type = hexField(fields, 0, 8);
    const auto serial = hexField(fields, 8, 8);
    const auto option = hexField(fields, 16, 2);
    const auto address = hexField(fields, 18, 2);
    if (fields.size() != 20 || !type || !serial || !option || !address) {
        return refuse(error_code::kMalformedPayload);
    }
    const bool addressed = store_.raw(serviceKey(pid::kDeviceTypeService)) == *type &&
                           store_.raw(serviceKey(pid::kSerialNumber)) == *serial;
    if (addressed) {
        const WriteResult result = store_.write(serviceKey(pid::kDeviceAddress), *address);
        if (result != WriteResult::Ok) {
            return refuse(errorFor(result));
        }
        plant_.noteSettingWritten();
    }
    return acknowledge();
}

}  // namespace soltara::sim
