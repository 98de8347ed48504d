#pragma once

#include <cstdint>

#include "sim/command_family.h"
#include "sim/family_context.h"

namespace soltara::sim {

/// The service parameters: read, write, limits, bulk read and the single settings-dump line.
class ServiceParameterCommands final : public CommandFamily
{
public:
    explicit ServiceParameterCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

    /// CRC of one settings-dump line as this device computes it: bound to its identification,
    /// firmware version and build.
    std::uint32_t settingCrc(std::uint32_t id, std::uint8_t instance, std::uint32_t value) const;

private:
    CommandOutcome readBulk(std::string_view fields) const;
    CommandOutcome downloadSetting(std::string_view line);

    ParameterStore& store_;
    PlantModel& plant_;
    std::string identification_;
};

}  // namespace soltara::sim
