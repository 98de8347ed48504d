/*
 * Implements the system clock by delegating to Qt and the standard library, and the manual clock
 * as a pair of stored times.
 */
#include "common/clock.h"

#include <thread>

namespace soltara {

QDateTime SystemClock::wallTime() const { return QDateTime::currentDateTime(); }

Clock::Monotonic SystemClock::monotonicTime() const { return std::chrono::steady_clock::now(); }

void SystemClock::sleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

ManualClock::ManualClock(QDateTime start) : wall_(std::move(start)), monotonic_(std::chrono::hours(1)) {}

QDateTime ManualClock::wallTime() const { return wall_; }

Clock::Monotonic ManualClock::monotonicTime() const { return monotonic_; }

// Both times move by the same amount, so time stamps and measured intervals stay in step.
void ManualClock::advance(std::chrono::milliseconds duration)
{
    monotonic_ += duration;
    wall_ = wall_.addMSecs(duration.count());
}

}  // namespace soltara
