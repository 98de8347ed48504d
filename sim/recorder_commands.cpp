/*
 * Gives the link access to the recorder: a mode parameter that pauses or resumes it, and a request
 * that returns either a channel's position or a page of samples. A reader starts from a position
 * and passes each page's next index as the first index of the following request. The recorder does
 * its own locking, so nothing is kept here between requests.
 */
#include "sim/recorder_commands.h"

#include <bit>

#include "link/frame_codec.h"
#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {
namespace {

// Lengths in hex characters: 4 + 2 + 2 = 8, and another 4 + 4 for a page.
constexpr std::size_t kPositionFields = 8;  // parameter, channel, kind
constexpr std::size_t kPageFields = 16;     // and the first index and the most samples

}  // namespace

RecorderCommands::RecorderCommands(const FamilyContext& context) : recorder_(context.recorder)
{
    Recorder& recorder = context.recorder;
    // The callbacks hold a reference to the recorder, not to this object, so the recorder must
    // outlive the table.
    context.vexa.add(
        VexaRow::stored(kRecordMode, 1, ValueType::Integer, 0, 1, 1, Access::ReadWrite, "Recorder mode")
            .onWrite([&recorder](std::uint32_t raw) { recorder.setMode(static_cast<int>(raw)); })
            .onRead([&recorder] { return static_cast<std::uint32_t>(recorder.mode()); }));
}

std::vector<std::string> RecorderCommands::prefixes() const { return {"?RS"}; }

CommandOutcome RecorderCommands::handle(const CommandRequest& request)
{
    const std::string_view fields = request.fields();
    const auto parameter = hexField(fields, 0, 4);
    const auto instance = hexField(fields, 4, 2);
    const auto kind = hexField(fields, 6, 2);
    const auto first = hexField(fields, 8, 4);
    const auto most = hexField(fields, 12, 4);
    // Kind and length must agree: kind 0 with 16 characters is malformed. A field that did not
    // parse equals neither kind.
    const bool positionRequest = fields.size() == kPositionFields && kind == 0u;
    const bool pageRequest = fields.size() == kPageFields && kind == 1u && first && most;
    if (!parameter || !instance || !(positionRequest || pageRequest)) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    if (*parameter != kData) {
        return CommandOutcome::refuse(error_code::kUnknownParameter);
    }
    // Needed before the calls below, since read() uses the instance to pick a ring without
    // checking it.
    if (*instance < 1 || *instance > static_cast<std::uint32_t>(Recorder::kChannels)) {
        return CommandOutcome::refuse(error_code::kUnknownInstance);
    }
    const auto channel = static_cast<int>(*instance);
    if (positionRequest) {
        return CommandOutcome::answer(link::uiHex(recorder_.position(channel)));
    }
    // A large count is harmless, as read() limits it to kMaxSamplesPerAnswer. Two samples make 4 +
    // 2 + 4 + 2 * 8 = 26 characters.
    const Recorder::Page page = recorder_.read(channel, static_cast<std::uint16_t>(*first), *most);
    std::string payload = link::uiHex(page.next) + link::ucHex(page.more ? 1 : 0) +
                          link::uiHex(static_cast<std::uint16_t>(page.samples.size()));
    for (const float value : page.samples) {
        // Sends the float's bit pattern, not a rounded number: 1.0 goes out as 3F800000.
        payload += link::ulHex(std::bit_cast<std::uint32_t>(value));
    }
    return CommandOutcome::answer(payload);
}

}  // namespace soltara::sim
