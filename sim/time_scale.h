#pragma once

#include <chrono>

namespace soltara::sim {

/// How fast the device's own delays pass: 1 in real time, 0.01 a hundred times faster. What a link
/// emulates (bytes at the baud rate, bridge latency) is never scaled: it is not the device's.
class TimeScale
{
public:
    /// `factor` must be valid (see isValid).
    explicit TimeScale(double factor = 1.0) : factor_(factor) {}

    /// Above 0 and at most kMaxFactor: a slower device than that is a hung one.
    static bool isValid(double factor);
    static constexpr double kMaxFactor = 1000;
    double factor() const { return factor_; }

    /// The real time a delay of the device takes.
    std::chrono::nanoseconds real(std::chrono::milliseconds deviceDelay) const;
    double realSeconds(double deviceSeconds) const { return deviceSeconds * factor_; }

private:
    double factor_;
};

}  // namespace soltara::sim
