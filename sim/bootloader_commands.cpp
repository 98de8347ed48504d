/*
 * Checks the fields of the two bootloader requests, passes them to the shared Bootloader and turns
 * its reply into a command outcome.
 */
#include "sim/bootloader_commands.h"

#include "link/frame_codec.h"
#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {

BootloaderCommands::BootloaderCommands(const FamilyContext& context) : bootloader_(context.bootloader) {}

std::vector<std::string> BootloaderCommands::prefixes() const { return {"?BC", "?BS"}; }

CommandOutcome BootloaderCommands::handle(const CommandRequest& request)
{
    const std::string_view fields = request.fields();
    const auto number = hexField(fields, 0, 8);
    if (request.prefix == "?BC") {
        if (!number || fields.size() != 8) {
            return CommandOutcome::refuse(error_code::kMalformedPayload);
        }
        return answer(bootloader_.control(*number));
    }
    // The clamp keeps substr from throwing when fewer than 8 characters follow the prefix.
    const std::string_view records = fields.substr(std::min<std::size_t>(8, fields.size()));
    // The leading number must equal the count of characters that follow: 00000240 goes with
    // exactly 576, which is also the limit.
    if (!number || *number != records.size() || records.size() > kMaxDownload) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    return answer(bootloader_.download(records));
}

CommandOutcome BootloaderCommands::answer(const Bootloader::Reply& reply)
{
    CommandOutcome outcome = CommandOutcome::answer(link::ulHex(reply.flags));
    // Still device time; the engine scales it when it schedules the answer.
    outcome.answerDelayMs = static_cast<int>(reply.delay.count());
    outcome.install = reply.install;
    return outcome;
}

}  // namespace soltara::sim
