#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace soltara::monitor {

/// One time point of the recorder: the six channels' values at one device sample index.
struct sDSO_CachePoint
{
    static constexpr int kChannels = 6;

    bool dateTimeIsSet = false;
    std::int64_t dateTime = 0;  ///< local wall-clock time, ms since the epoch
    std::int32_t id = -1;       ///< the device's sample index; -1: an empty slot
    std::array<float, kChannels> data{};
    std::array<bool, kChannels> dataIsSet{};

    bool fullySet() const
    {
        for (const bool set : dataIsSet) {
            if (!set) {
                return false;
            }
        }
        return dateTimeIsSet;
    }
};

/// The newest recorder points in a fixed ring, allocated once: the six channels meet in one point
/// through the device's sample index, and every point gets a wall-clock stamp from a time base that
/// follows the device's sample clock and is pulled slowly towards the real elapsed time.
class RecorderCache
{
public:
    static constexpr int kSlots = 11000;
    /// What readers may ask for at most.
    static constexpr int kMaxRequest = 10000;

    RecorderCache();

    /// Stores one sample of instance `Inst` (1 to 6).
    void DSO_AddDataPointToCache(int Inst, std::uint16_t id, float data);
    /// Starts the time base with the first points after a clear, back-dating them from `nowMs`.
    void DSO_FillFirstDateTime(std::int64_t nowMs, double nominalTimeStep);
    /// Stamps the points added since the last stamping, once there are at least ten; the measured
    /// sample rate (1 / time step) when it stamped.
    std::optional<double> DSO_AssignDateTimeToCache(std::int64_t nowMs);
    void DSO_FindNewestFullySetPos();
    void DSO_ClearCache();
    /// The newest `nrOfRequested` points (at most `pointsInCache`), oldest first, into `points`
    /// (which must hold them); how many. They stay valid until the cache changes.
    int DSO_GetNewestData(std::span<const sDSO_CachePoint*> points, int nrOfRequested) const;

    const sDSO_CachePoint& point(int slot) const { return (*points_)[static_cast<std::size_t>(slot)]; }
    static int next(int slot) { return slot + 1 == kSlots ? 0 : slot + 1; }

    // The ring's state, as the readers see it.
    bool csvFormulaPending = false;
    std::int32_t nrOfLogEntrys = 0;
    bool firstDateTimeIsSet = false;
    std::int64_t firstDateTime = 0;
    double timeStep = 0.0;
    double timeOffset = 0.0;
    std::int32_t pointsInCache = 0;
    std::int32_t writePos = 0;
    bool isWrapped = false;
    std::int32_t dateTimePos = 0;
    std::int32_t csvPos = 0;
    std::int32_t newestPos = 0;

private:
    sDSO_CachePoint& slot(int index) { return (*points_)[static_cast<std::size_t>(index)]; }

    std::unique_ptr<std::array<sDSO_CachePoint, kSlots>> points_;
    /// The slot of each sample index in the ring, -1 when none: finds a sample's point without a scan.
    std::unique_ptr<std::array<std::int16_t, 65536>> slotOfId_;
};

}  // namespace soltara::monitor
