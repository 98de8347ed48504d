#pragma once

#include <chrono>
#include <functional>

namespace soltara::sim::testing {

/// How long a test waits for something that should happen at once: generous, because a loaded CI
/// machine may stall any thread for a long moment. Only a broken device ever waits this long.
constexpr std::chrono::milliseconds kPatience{10000};

/// Polls `condition` until it holds; false when it still does not after `patience`.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience);

}  // namespace soltara::sim::testing
