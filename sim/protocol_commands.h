#pragma once

#include <cstdint>

#include "sim/command_family.h"
#include "sim/family_context.h"

namespace soltara::sim {

/// The protocol's basics: identification, version, device status, the speed switch, reset and the
/// address setting broadcast.
class ProtocolCommands final : public CommandFamily
{
public:
    explicit ProtocolCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

    /// Lowest and highest line speed "CS" accepts.
    static constexpr std::uint32_t kMinSpeed = 1200;
    static constexpr std::uint32_t kMaxSpeed = 12000000;

private:
    CommandOutcome identify() const;
    CommandOutcome switchSpeed(std::string_view fields) const;
    CommandOutcome setAddress(std::string_view fields);

    ParameterStore& store_;
    PlantModel& plant_;
    std::string identification_;
};

}  // namespace soltara::sim
