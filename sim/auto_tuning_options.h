#pragma once

namespace soltara::sim {

/// The auto tuning's phases, in device time; each 0 or more.
struct AutoTuningOptions
{
    int rampMs = 3000;     ///< status 1, ramping to the target temperature
    int prepareMs = 2000;  ///< status 2, preparing for the acquisition
    int acquireMs = 5000;  ///< status 3, acquiring the oscillation
};

}  // namespace soltara::sim
