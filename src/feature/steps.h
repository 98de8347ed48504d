#pragma once

#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace soltara::feature {

/// What a pass polls beside a firmware update: a transfer goes as fast as the device answers only
/// when the other tasks wait.
enum class PassPolls { Everything, MonitorOnly, Nothing };

/// A step the program needs that nobody added, or one added that the program never runs (a name
/// mistyped on either side).
class MissingStepError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/// Every named step of the program: the service pass's steps, the start-of-service steps of a new
/// connection, the start-up and closing steps. Feature modules and the app add theirs by name; the
/// app's step tables (app/step_tables.cpp) say when each runs and in which order, so a feature adds a
/// step without touching the cycle.
class Steps
{
public:
    using Step = std::function<void()>;

    /// Adds a step; a name added twice throws std::logic_error.
    void add(std::string_view name, Step step);
    /// Swaps the step under a name that was added (tests record or reroute a step). An empty
    /// function leaves the name unfilled.
    void replace(std::string_view name, Step step);
    /// The step under `name`, or an empty function.
    const Step& find(std::string_view name) const;
    /// Runs the step under `name` when it is filled.
    void run(std::string_view name) const;

    /// What the rest of a pass may poll; asked after the firmware transfer's step.
    void setPassPolls(std::function<PassPolls()> passPolls) { passPolls_ = std::move(passPolls); }
    PassPolls passPolls() const { return passPolls_ ? passPolls_() : PassPolls::Everything; }

    /// Throws MissingStepError naming the steps of `needed` that are not filled and the steps added
    /// that are not in `needed`, so that a forgotten or mistyped step fails at start-up instead of
    /// silently doing nothing.
    void requireExactly(std::span<const std::string_view> needed) const;

private:
    std::map<std::string, Step, std::less<>> steps_;
    std::function<PassPolls()> passPolls_;
};

}  // namespace soltara::feature
