#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace soltara {
class Clock;
class Notifier;
}  // namespace soltara
namespace soltara::link {
class DeviceLink;
}
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::monitor {

class RecorderCache;
class RecorderState;
class RealtimeCsvLog;

/// The read state of one recorder channel.
struct sDSO_QueryData
{
    std::uint16_t readPtr = 0;  ///< the next device sample index to ask for
};

/// The acquisition step of the device's recorder: once per service pass it reads the six channels
/// from where it stopped (at most what the cache's ring holds), merges them into the cache, stamps
/// the points on the monotonic clock and hands the final ones to the real-time log; while the link
/// is down it empties the cache once and logs the outage. The measured rate and the points in the
/// cache go into the state.
class Recorder
{
public:
    /// The recorder's parameter and the most samples one request asks for.
    static constexpr std::uint16_t kRecorderParameter = 52310;
    static constexpr std::uint16_t kSamplesPerRequest = 50;

    /// `parameters`: the control cycle and the device type as the window shows them.
    Recorder(const presentation::ParameterSet& parameters, link::DeviceLink& link, Notifier& notifier,
             Clock& clock, RecorderCache& cache, RealtimeCsvLog& log, RecorderState& state);

    void DSO_Run();
    /// The device's current recorder position, or nothing when the query failed.
    std::optional<std::uint16_t> DSO_GetCurrentReadPtr();
    /// Reads every waiting sample of instance `Inst` from `p.readPtr` on; false on a failed query or
    /// an answer that cannot be read.
    bool DSO_GetData(int Inst, sDSO_QueryData& p);
    /// Seconds per sample for the control cycle the window shows; nothing when the device type it
    /// depends on has not been read yet.
    std::optional<double> DSO_GetTimeStep() const;

private:
    enum Status { FindPosition = 0, Acquire = 1 };

    /// One step; false when it failed.
    bool step();
    bool acquire();

    link::DeviceLink& link;
    Notifier& notifier;
    Clock& clock;
    RecorderCache& cache;
    RealtimeCsvLog& log;
    RecorderState& state;
    const presentation::ParameterSet& parameters;
    std::size_t controlCycle;  ///< the entry of "label_PAR_TCTRL_CYCLE1"
    std::size_t deviceType;    ///< the entry of "label_Mon_PAR_DEVICE_TYPE"

    int status = FindPosition;
    bool cacheIsCleared = false;
    std::array<sDSO_QueryData, 6> dSO_QueryData{};
};

}  // namespace soltara::monitor
