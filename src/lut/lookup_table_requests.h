#pragma once

namespace soltara::lut {

/// What the user or a station asked of the lookup table; the next pass takes each (takeRequest), and
/// a pass without a link drops them.
struct LookupTableRequests
{
    bool download = false;
    bool start = false;
    bool cancel = false;
};

}  // namespace soltara::lut
