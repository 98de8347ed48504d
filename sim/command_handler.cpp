/*
 * Builds a prefix table from the families once, then tries the claimed lengths from longest to
 * shortest on each payload, so with "?B" and "?BC" claimed, "?BC00000001" goes to the second.
 */
#include "sim/command_handler.h"

#include <algorithm>
#include <stdexcept>

#include "sim/request_codec.h"

namespace soltara::sim {

CommandHandler::CommandHandler(std::vector<std::unique_ptr<CommandFamily>> families)
    : families_(std::move(families))
{
    for (const auto& family : families_) {
        for (const std::string& prefix : family->prefixes()) {
            if (prefix.empty()) {
                throw std::invalid_argument("a command family claims an empty prefix");
            }
            // Rejected rather than ignored, since otherwise the order of the families would decide
            // who answers.
            if (!routes_.emplace(prefix, family.get()).second) {
                throw std::invalid_argument("two command families claim the prefix \"" + prefix + "\"");
            }
            // Each length is kept once, so a payload costs at most one lookup per distinct length.
            if (std::find(prefixLengths_.begin(), prefixLengths_.end(), prefix.size()) ==
                prefixLengths_.end()) {
                prefixLengths_.push_back(prefix.size());
            }
        }
    }
    std::sort(prefixLengths_.begin(), prefixLengths_.end(), std::greater<>());
}

CommandOutcome CommandHandler::handle(std::string_view payload, DeviceStatus status)
{
    for (const std::size_t length : prefixLengths_) {
        if (length > payload.size()) {
            continue;
        }
        const auto route = routes_.find(payload.substr(0, length));
        if (route != routes_.end()) {
            // The prefix handed on is a view of the table's own key, which outlives the request.
            return route->second->handle(CommandRequest{route->first, payload, status});
        }
    }
    return CommandOutcome::refuse(error_code::kUnknownCommand);
}

}  // namespace soltara::sim
