#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

namespace soltara::feature {

/// The long device operations that must not be cut short by another action (a reset, say): each
/// feature that runs one says how to tell that it runs.
class RunningOperations
{
public:
    /// `what` names the operation in a sentence ("a firmware update").
    void add(QString what, std::function<bool()> isRunning)
    {
        operations.emplace_back(std::move(what), std::move(isRunning));
    }

    /// The name of an operation that runs now, or nothing.
    std::optional<QString> running() const
    {
        for (const auto& [what, isRunning] : operations) {
            if (isRunning()) {
                return what;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<std::pair<QString, std::function<bool()>>> operations;
};

}  // namespace soltara::feature
