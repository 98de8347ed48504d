#pragma once

#include <functional>
#include <span>

#include "feature/service_tasks.h"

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

/// One step of the service pass: the task slot a feature (or the cycle itself) fills, and when it runs.
struct PassStep
{
    const char* name;
    std::function<void()> feature::ServiceTasks::*task;
    NeedsLink link;
    NeedsPolls polls;
};

/// Every step of a pass in its order. docs/ARCHITECTURE.md prints this table.
std::span<const PassStep> passSchedule();

}  // namespace soltara
