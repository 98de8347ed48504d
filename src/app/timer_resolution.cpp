/*
 * Requests a timer period from the platform and later ends that same request. raise() stores the
 * chosen period, which release() hands back; the system platform here reports no capabilities, so
 * neither does anything with it.
 */
#include "app/timer_resolution.h"

#include <algorithm>

namespace soltara {

TimerResolution::Platform TimerResolution::systemPlatform()
{
    return Platform{[]() -> std::optional<TimerCaps> { return std::nullopt; }, [](std::uint32_t) {},
                    [](std::uint32_t) {}};
}

TimerResolution::TimerResolution(Platform platform) : platform_(std::move(platform)) {}

std::uint32_t TimerResolution::resolutionFor(const TimerCaps& caps)
{
    // At least 1, but the maximum wins: a range of 0 to 10 gives 1, and 5 to 10 gives 5.
    return std::min(std::max(caps.wPeriodMin, std::uint32_t{1}), caps.wPeriodMax);
}

void TimerResolution::raise()
{
    gucTimerRes = kNone;
    const std::optional<TimerCaps> caps = platform_.timeGetDevCaps();
    if (!caps) {
        return;
    }
    gucTimerRes = resolutionFor(*caps);
    platform_.timeBeginPeriod(gucTimerRes);
}

void TimerResolution::release()
{
    if (gucTimerRes != kNone) {
        platform_.timeEndPeriod(gucTimerRes);
    }
}

}  // namespace soltara
