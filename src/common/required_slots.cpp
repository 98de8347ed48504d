/*
 * Collects the names of all empty slots before throwing, so a single failure lists every gap; an
 * empty list of slots passes.
 */
#include "common/required_slots.h"

#include <string>

namespace soltara {

void requireFilled(const char* table, const std::vector<SlotState>& states)
{
    std::string missing;
    for (const SlotState& state : states) {
        if (!state.filled) {
            missing += missing.empty() ? "" : ", ";
            missing += state.name;
        }
    }
    if (!missing.empty()) {
        throw MissingSlotError(std::string(table) + " not installed: " + missing);
    }
}

}  // namespace soltara
