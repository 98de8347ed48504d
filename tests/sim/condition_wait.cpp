/*
 * Polls a condition on the caller's thread about every 2 ms, testing it before the deadline, so
 * even zero patience gets one test.
 */
#include "condition_wait.h"

#include <thread>

namespace soltara::sim::testing {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace soltara::sim::testing
