#pragma once

#include "sim/command_family.h"
#include "sim/family_context.h"
#include "sim/lookup_table_unit.h"

namespace soltara::sim {

/// The lookup table's requests: a page of the download ("?LT1") and the analysis ("?LT2"), each
/// answered with one digit, and the VexaCom values that start, cancel and watch its execution.
class LookupTableCommands final : public CommandFamily
{
public:
    explicit LookupTableCommands(const FamilyContext& context);

    std::vector<std::string> prefixes() const override;
    CommandOutcome handle(const CommandRequest& request) override;

    /// The VexaCom ids, instance 1.
    static constexpr std::uint16_t kStart = 52000;
    static constexpr std::uint16_t kCancel = 52001;
    static constexpr std::uint16_t kStatus = 52002;
    static constexpr std::uint16_t kLine = 52003;
    static constexpr std::uint16_t kTableId = 52010;
    static constexpr std::uint16_t kRepetitions = 52012;

private:
    LookupTableUnit& unit_;
};

}  // namespace soltara::sim
