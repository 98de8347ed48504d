#pragma once

#include "sim/command_family.h"
#include "sim/family_context.h"
#include "sim/recorder.h"

namespace soltara::sim {

/// The recorder's requests: "?RS" + parameter 52310 + channel + kind 0 asks for the position,
/// kind 1 + first index + most samples for a page of one channel's samples. The record mode is
/// VexaCom 52309.
class RecorderCommands final : public CommandFamily
{
public:
    explicit RecorderCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

    static constexpr std::uint16_t kRecordMode = 52309;  ///< VexaCom, instance 1
    static constexpr std::uint16_t kData = 52310;

private:
    Recorder& recorder_;
};

}  // namespace soltara::sim
