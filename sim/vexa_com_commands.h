#pragma once

#include <cstdint>

#include "sim/command_family.h"
#include "sim/family_context.h"

namespace soltara::sim {

/// The VexaCom parameter commands: read, write, limits and description. Adds the VexaCom values
/// every device has (identification, the generic values, the self-check trigger) to the table.
class VexaComCommands final : public CommandFamily
{
public:
    explicit VexaComCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

private:
    CommandOutcome describe(std::uint16_t id, std::uint8_t instance) const;

    VexaTable& vexa_;
    PlantModel& plant_;
};

}  // namespace soltara::sim
