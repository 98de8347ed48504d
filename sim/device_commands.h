#pragma once

#include <memory>
#include <vector>

#include "sim/command_family.h"
#include "sim/family_context.h"

namespace soltara::sim {

/// Every command family of the device, built on one context. A new family is one more line here.
std::vector<std::unique_ptr<CommandFamily>> deviceCommandFamilies(const FamilyContext& context);

}  // namespace soltara::sim
