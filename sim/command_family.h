#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/command_outcome.h"
#include "sim/device_status.h"

namespace soltara::sim {

/// One request as the command handler routes it.
struct CommandRequest
{
    std::string_view prefix;   ///< the claimed prefix it was routed by
    std::string_view payload;  ///< the whole payload, prefix included
    DeviceStatus status = DeviceStatus::Ready;

    /// What follows the prefix.
    std::string_view fields() const { return payload.substr(prefix.size()); }
};

/// A group of related commands. It claims the payload prefixes it answers; the command handler
/// routes each request to the family with the longest claimed prefix of its payload. A family may
/// extend the VexaCom table while it is constructed.
class CommandFamily
{
public:
    virtual ~CommandFamily() = default;
    CommandFamily(const CommandFamily&) = delete;
    CommandFamily& operator=(const CommandFamily&) = delete;

    virtual std::vector<std::string> prefixes() const = 0;
    /// Runs on the device thread.
    virtual CommandOutcome handle(const CommandRequest& request) = 0;

protected:
    CommandFamily() = default;
};

}  // namespace soltara::sim
