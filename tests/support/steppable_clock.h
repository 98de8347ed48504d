#pragma once

#include <atomic>
#include <chrono>

#include "common/clock.h"

namespace soltara::test {

/// The system's clocks, with a wall clock a test can set forward or back as an adjustment of the
/// system time would, while the monotonic clock runs on untouched.
class SteppableClock final : public Clock
{
public:
    QDateTime wallTime() const override { return system_.wallTime().addMSecs(offsetMs_.load()); }
    Monotonic monotonicTime() const override { return system_.monotonicTime(); }
    void sleepFor(std::chrono::milliseconds duration) override { system_.sleepFor(duration); }

    void stepWallTime(std::chrono::milliseconds step) { offsetMs_ += step.count(); }

private:
    SystemClock system_;
    std::atomic<qint64> offsetMs_{0};
};

}  // namespace soltara::test
