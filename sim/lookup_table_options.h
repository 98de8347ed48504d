#pragma once

namespace soltara::sim {

struct LookupTableOptions
{
    int busyPages = 0;     ///< each page is answered "busy" this many times before it is taken
    int busyAnalyses = 0;  ///< the same for each analysis request
    int analyzeMs = 200;   ///< from the analysis request until the table is found valid or not
};

}  // namespace soltara::sim
