/*
 * Turns the basic link requests into a CommandOutcome, picking the branch by prefix and reading
 * device values from the parameter store. A speed switch or a reset is only noted in the outcome,
 * for the caller to carry out. Setting the address is the one request that changes the store, and
 * it then tells the plant model, so that the flash looks busy.
 */
#include "sim/protocol_commands.h"

#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {

ProtocolCommands::ProtocolCommands(const FamilyContext& context)
    : store_(context.store), plant_(context.plant), identification_(context.identification)
{}

// Each prefix needs its branch in handle(); a request without one ends there as a refusal.
std::vector<std::string> ProtocolCommands::prefixes() const
{
    return {"?BI", "?IF", "?VI", "?ID", "?DS", "CS", "RS", "SA"};
}

CommandOutcome ProtocolCommands::handle(const CommandRequest& request)
{
    const std::string_view command = request.prefix;
    const std::string_view fields = request.fields();
    if (command == "?BI") {
        return {};  // the program's probe for another device family: not ours, never answered
    }
    // CS and SA carry fields, so they are taken before the check below, which refuses a request
    // that has any.
    if (command == "CS") {
        return switchSpeed(fields);
    }
    if (command == "SA") {
        return setAddress(fields);
    }
    if (!fields.empty()) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    if (command == "?IF") {
        return CommandOutcome::answer(identification_);
    }
    if (command == "?VI") {
        const auto version = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kFirmwareVersion)));
        const auto build = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber)));
        return CommandOutcome::answer(link::uiHex(version) + link::uiHex(build));
    }
    if (command == "?ID") {
        return identify();
    }
    if (command == "?DS") {
        return CommandOutcome::answer(link::ucHex(static_cast<std::uint8_t>(request.status)));
    }
    if (command == "RS") {
        CommandOutcome outcome = CommandOutcome::acknowledge();
        outcome.reset = true;
        return outcome;
    }
    return CommandOutcome::refuse(error_code::kUnknownCommand);
}

// The 32-bit type and serial number go out as two 4-digit halves, high half first; with hardware
// and build that makes 24 characters. The serial number is dereferenced directly, so the store
// must hold one.
CommandOutcome ProtocolCommands::identify() const
{
    const auto type = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kDeviceTypeService)));
    const auto serial = *store_.raw(serviceKey(pid::kSerialNumber));
    const auto hardware = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kHardwareVersionService)));
    const auto build = static_cast<std::uint32_t>(store_.value(serviceKey(pid::kBuildNumber)));
    return CommandOutcome::answer(link::uiHex(type >> 16) + link::uiHex(type) + link::uiHex(serial >> 16) +
                                  link::uiHex(serial) + link::uiHex(hardware) + link::uiHex(build));
}

// Expects exactly 8 hex digits: 0001C200 is 115200 and accepted, 000004AF is 1199 and refused as
// out of range, not as malformed.
CommandOutcome ProtocolCommands::switchSpeed(std::string_view fields) const
{
    const auto speed = fields.size() == 8 ? hexField(fields, 0, 8) : std::nullopt;
    if (!speed) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    if (*speed < kMinSpeed || *speed > kMaxSpeed) {
        return CommandOutcome::refuse(error_code::kOutOfRange);
    }
    CommandOutcome outcome = CommandOutcome::acknowledge();
    outcome.newSpeed = *speed;
    return outcome;
}

CommandOutcome ProtocolCommands::setAddress(std::string_view fields)
{
    const auto type = hexField(fields, 0, 8);
    const auto serial = hexField(fields, 8, 8);
    const auto option = hexField(fields, 16, 2);
    const auto address = hexField(fields, 18, 2);
    // The size test also refuses a request with characters after the address.
    if (fields.size() != 20 || !type || !serial || !option || !address) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    // An empty raw value equals no field, so a parameter the store lacks counts as not addressed.
    const bool addressed = store_.raw(serviceKey(pid::kDeviceTypeService)) == *type &&
                           store_.raw(serviceKey(pid::kSerialNumber)) == *serial;
    if (addressed) {
        const WriteResult result = store_.write(serviceKey(pid::kDeviceAddress), *address);
        if (result != WriteResult::Ok) {
            return CommandOutcome::refuse(result);
        }
        // Comes only after a successful write: a refused address must not make the flash look
        // busy.
        plant_.noteSettingWritten();
    }
    // A request for another type or serial number also ends here, with nothing written.
    return CommandOutcome::acknowledge();
}

}  // namespace soltara::sim
