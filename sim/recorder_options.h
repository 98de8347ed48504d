#pragma once

namespace soltara::sim {

struct RecorderOptions
{
    int depth = 4096;    ///< samples each channel keeps, 1 to Recorder::kMaxDepth
    int startIndex = 0;  ///< the index of the first sample, 0-65535
    /// Channel 1-6 whose newest `lagSamples` samples its answers hold back; 0: none.
    int lagInstance = 0;
    int lagSamples = 0;
};

}  // namespace soltara::sim
