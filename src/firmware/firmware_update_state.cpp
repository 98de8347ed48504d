/*
 * Computes progress as a percentage rounded to nearest: 1 of 3 gives 33, 2 of 3 gives 67.
 */
#include "firmware/firmware_update_state.h"

#include <cmath>

namespace soltara::firmware {

int FirmwareProgress::percent() const
{
    if (maximum <= 0) {
        return completed ? 100 : 0;
    }
    return static_cast<int>(std::llround(value * 100.0 / maximum));
}

}  // namespace soltara::firmware
