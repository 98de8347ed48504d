#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/command_family.h"
#include "sim/command_outcome.h"
#include "sim/device_status.h"

namespace soltara::sim {

/// Turns a request payload into the device's reaction: routes it to the command family that claims
/// the longest prefix of it; a payload no family claims is an unknown command. Framing, addressing
/// and timing are the caller's.
class CommandHandler
{
public:
    /// Throws std::invalid_argument when two families claim one prefix, or a family an empty one.
    explicit CommandHandler(std::vector<std::unique_ptr<CommandFamily>> families);

    CommandOutcome handle(std::string_view payload, DeviceStatus status);

    static bool isQuery(std::string_view payload) { return !payload.empty() && payload.front() == '?'; }

private:
    std::vector<std::unique_ptr<CommandFamily>> families_;
    std::map<std::string, CommandFamily*, std::less<>> routes_;
    std::vector<std::size_t> prefixLengths_;  ///< longest first
};

}  // namespace soltara::sim
