/*
 * Fills the VexaCom table with its general rows and answers the requests that read, write and
 * describe the table's entries. The constructor adds the rows to the table from the context, so
 * they are there before the first request is handled. handle cuts id, instance and, for a write,
 * the value out of the fields, then asks the table, which also supplies the reason for a refusal.
 * "?VM" goes on to describe, which combines several lookups in one answer.
 */
#include "sim/vexa_com_commands.h"

#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {

VexaComCommands::VexaComCommands(const FamilyContext& context) : vexa_(context.vexa), plant_(context.plant)
{
    constexpr Access RO = Access::ReadOnly;
    constexpr Access RW = Access::ReadWrite;
    // A sharing row names the key of a service parameter, where a stored row brings its own type,
    // range and default.
    vexa_.add(VexaRow::sharing(vid::kDeviceType, 1, serviceKey(pid::kDeviceTypeService), RO));
    vexa_.add(VexaRow::sharing(vid::kHardwareVersion, 1, serviceKey(pid::kHardwareVersionService), RO));
    vexa_.add(VexaRow::sharing(vid::kSerialNumber, 1, serviceKey(pid::kSerialNumber), RO));
    vexa_.add(VexaRow::stored(vid::kGenericInteger, 1, ValueType::Integer, -100, 100, 0, RW,
                              "Generic integer value"));
    vexa_.add(
        VexaRow::stored(vid::kGenericFloat, 1, ValueType::Float, -100, 100, 1, RW, "Generic float value"));
    // The lambda outlives this constructor. Capturing this reference binds it to the plant itself,
    // so the plant must live as long as the row, but the context need not.
    PlantModel& plant = context.plant;
    vexa_.add(VexaRow::sharing(vid::kSelfCheckTrigger, 1, serviceKey(pid::kSelfCheckTrigger), RW)
                  .onWrite([&plant](std::uint32_t raw) {
                      // Only a raw value of 1 starts the self-check; other values do nothing here.
                      if (raw == 1) {
                          plant.runSelfCheck();
                      }
                  }));
}

std::vector<std::string> VexaComCommands::prefixes() const { return {"?VR", "?VL", "?VM", "VS"}; }

CommandOutcome VexaComCommands::handle(const CommandRequest& request)
{
    const std::string_view command = request.prefix;
    const std::string_view fields = request.fields();
    const bool write = command == "VS";
    const auto id = hexField(fields, 0, 4);
    const auto instanceField = hexField(fields, 4, 2);
    // Reads carry no value; the 0 only satisfies the check for missing fields.
    const auto value = write ? hexField(fields, 6, 8) : std::optional<std::uint32_t>(0);
    // 4 digits of id and 2 of instance make 6; a write adds 8 for the value, 14 in all. Shorter
    // and longer requests are both refused.
    if (fields.size() != (write ? 14u : 6u) || !id || !instanceField || !value) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    // Four and two hex digits fit in 16 and 8 bits, so neither cast loses anything.
    const auto vexaId = static_cast<std::uint16_t>(*id);
    const auto instance = static_cast<std::uint8_t>(*instanceField);
    if (write) {
        const WriteResult result = vexa_.write(vexaId, instance, *value);
        if (result != WriteResult::Ok) {
            return CommandOutcome::refuse(result);
        }
        // Only a write the table accepted counts as a changed setting.
        plant_.noteSettingWritten();
        return CommandOutcome::acknowledge();
    }
    if (command == "?VM") {
        return describe(vexaId, instance);
    }
    if (command == "?VR") {
        const auto raw = vexa_.read(vexaId, instance);
        return raw ? CommandOutcome::answer(link::ulHex(*raw))
                   : CommandOutcome::refuse(vexa_.lookup(vexaId, instance));
    }
    const auto limits = vexa_.limits(vexaId, instance);  // "?VL"
    if (!limits) {
        return CommandOutcome::refuse(vexa_.lookup(vexaId, instance));
    }
    // 18 digits: 2 for the type, then 8 each for minimum and maximum in raw form.
    return CommandOutcome::answer(link::ucHex(static_cast<std::uint8_t>(limits->type)) +
                                  link::ulHex(limits->minimumRaw) + link::ulHex(limits->maximumRaw));
}

CommandOutcome VexaComCommands::describe(std::uint16_t id, std::uint8_t instance) const
{
    const auto definition = vexa_.definition(id, instance);
    const auto limits = vexa_.limits(id, instance);
    const auto value = vexa_.read(id, instance);
    // All three must be there before any is used, so the answer is either complete or a refusal.
    if (!definition || !limits || !value) {
        return CommandOutcome::refuse(vexa_.lookup(id, instance));
    }
    // type, minimum, maximum, default, flags (bit 0: writable), value, instance
    const std::uint32_t flags = definition->access == Access::ReadWrite ? 1 : 0;
    // The fields have fixed widths, 2 + 8 + 8 + 8 + 4 + 8 + 2 = 40 digits, so a reader finds them
    // by position. Limits and value are raw already; the default is not and has to be encoded by
    // its type first.
    return CommandOutcome::answer(
        link::ucHex(static_cast<std::uint8_t>(limits->type)) + link::ulHex(limits->minimumRaw) +
        link::ulHex(limits->maximumRaw) +
        link::ulHex(ParameterStore::encode(definition->type, definition->defaultValue)) + link::uiHex(flags) +
        link::ulHex(*value) + link::ucHex(instance));
}

}  // namespace soltara::sim
