#pragma once

#include <span>
#include <string_view>

namespace soltara {

/// The link a step of the service pass needs. A pass decides each condition once, when the first
/// step that needs it comes up: a step that loses the link does not take the rest of its group with
/// it (their requests fail on their own), and the nested conditions decide together.
enum class NeedsLink {
    Any,                  ///< every pass
    ServiceOrBootloader,  ///< the service link or the bootloader's
    Service,              ///< the service link (within the one above)
    ServicePolling,       ///< the service link, with the service communication not switched off
    NoService,            ///< a pass that ends without the service link
};

/// How much of the pass a step needs: a firmware transfer leaves the rest of the pass to itself.
enum class NeedsPolls {
    Any,
    Monitoring,  ///< not while a transfer takes the whole pass
    Everything,  ///< only when the pass polls everything
};

/// One step of the service pass: the named step a feature (or the cycle itself) adds, and when it runs.
struct PassStep
{
    std::string_view name;
    NeedsLink link;
    NeedsPolls polls;
};

/// The step after which a pass asks what else it may poll.
inline constexpr std::string_view kFirmwareTransferStep = "BootloaderRun";

/// Every step of a pass in its order. docs/ARCHITECTURE.md prints this table.
std::span<const PassStep> passSchedule();

/// The start-of-service steps of a new connection, in their order: the measurement choices, the
/// limits, the whole configuration, the unique id, the buttons that need a device's values.
std::span<const std::string_view> serviceStartSteps();

/// Start-up: the steps before the command line is applied, and those after the first connection
/// was set up.
std::span<const std::string_view> beforeCommandLineSteps();
std::span<const std::string_view> afterCommandLineSteps();

/// Closing, after the passes stopped: the log files with everything written, then the USB device.
std::span<const std::string_view> closingSteps();

/// Every step name the program runs: the tables above, the two timers' steps and the steps the
/// cycle's own steps and the window call by name.
std::span<const std::string_view> allSteps();

}  // namespace soltara
