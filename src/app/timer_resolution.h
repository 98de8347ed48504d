#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace soltara {

/// The system timer's period range in ms, as the multimedia timer reports it.
struct TimerCaps
{
    std::uint32_t wPeriodMin = 0;
    std::uint32_t wPeriodMax = 0;
};

/// Raises the system timer resolution at start-up and releases it at closing. Only systems with a
/// multimedia timer report capabilities; elsewhere sleeps are already fine-grained and nothing is
/// requested, so `gucTimerRes` stays 7777 and closing releases nothing.
class TimerResolution
{
public:
    static constexpr std::uint32_t kNone = 7777;

    struct Platform
    {
        std::function<std::optional<TimerCaps>()> timeGetDevCaps;
        std::function<void(std::uint32_t)> timeBeginPeriod;
        std::function<void(std::uint32_t)> timeEndPeriod;
    };

    /// The platform of this system (no multimedia timer on Linux).
    static Platform systemPlatform();

    explicit TimerResolution(Platform platform = systemPlatform());

    /// min(max(minimum, 1), maximum).
    static std::uint32_t resolutionFor(const TimerCaps& caps);

    void raise();
    void release();

    std::uint32_t gucTimerRes = kNone;

private:
    Platform platform_;
};

}  // namespace soltara
