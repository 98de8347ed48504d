#pragma once

#include <stdexcept>
#include <vector>

namespace soltara {

/// A task or hook that its feature has left empty.
class MissingSlotError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/// One named slot of a task or hook table and whether it is filled.
struct SlotState
{
    const char* name;
    bool filled;
};

/// A slot of `table` (a struct of std::function members) with its fill state.
template <auto Member, class Table>
SlotState slotState(const Table& table, const char* name)
{
    return {name, static_cast<bool>(table.*Member)};
}

/// Throws MissingSlotError naming every slot of `table` that is empty, so that a feature
/// whose wiring was forgotten fails at start-up instead of silently doing nothing.
void requireFilled(const char* table, const std::vector<SlotState>& states);

}  // namespace soltara
