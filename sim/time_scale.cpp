/*
 * Checks time factors and converts device delays to real time: 20 ms at factor 0.01 become 200000
 * ns.
 */
#include "sim/time_scale.h"

#include <cmath>

namespace soltara::sim {

bool TimeScale::isValid(double factor) { return std::isfinite(factor) && factor > 0 && factor <= kMaxFactor; }

std::chrono::nanoseconds TimeScale::real(std::chrono::milliseconds deviceDelay) const
{
    const double nanoseconds = static_cast<double>(deviceDelay.count()) * 1e6 * factor_;
    return std::chrono::nanoseconds(std::llround(nanoseconds));
}

}  // namespace soltara::sim
