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

/// Now, as the time base reads it: the wall clock for the stamps' time of day, the monotonic clock
/// for elapsed time, so that a clock adjustment cannot move the stamps.
struct TimeBaseNow
{
    std::int64_t wallMs = 0;       ///< local wall-clock time, ms since the epoch
    std::int64_t monotonicMs = 0;  ///< any origin; never jumps
};

/// The newest recorder points in a fixed ring, allocated once: the six channels meet in one point
/// through the device's sample index, and every point gets a wall-clock stamp from a time base that
/// follows the device's sample clock and is pulled slowly towards the real elapsed time. Stamps
/// only ever increase: the step stays within half and twice the nominal one, and a break in the
/// samples (a jump of the index, or far more or less time than samples) starts the base again.
class RecorderCache
{
public:
    static constexpr int kSlots = 11000;
    /// What readers may ask for at most.
    static constexpr int kMaxRequest = 10000;
    /// The time base starts again when its newest stamp is off the elapsed time by more than this,
    /// or by three nominal steps when those are longer.
    static constexpr double kRestartErrorSeconds = 1.0;

    RecorderCache();

    /// Stores one sample of instance `Inst` (1 to 6).
    void DSO_AddDataPointToCache(int Inst, std::uint16_t id, float data);
    /// Starts the time base with the points present, back-dating them from now.
    void DSO_FillFirstDateTime(TimeBaseNow now, double nominalTimeStep);
    /// Stamps the points added since the last stamping, once there are at least ten; the measured
    /// sample rate (1 / time step) when it stamped. `nominalTimeStep`: the device's setting now.
    std::optional<double> DSO_AssignDateTimeToCache(TimeBaseNow now, double nominalTimeStep);
    void DSO_FindNewestFullySetPos();
    void DSO_ClearCache();
    /// The newest `nrOfRequested` points (at most `pointsInCache`), oldest first, into `points`
    /// (which must hold them); how many. They stay valid until the cache changes. Points whose
    /// `dataIsSet` is not all true lack a channel the device could not deliver.
    int DSO_GetNewestData(std::span<const sDSO_CachePoint*> points, int nrOfRequested) const;

    /// Where each channel's next read starts: a point all of them have passed gets no more values.
    void setReadPositions(const std::array<std::uint16_t, sDSO_CachePoint::kChannels>& positions);
    /// The point is stamped and either complete or passed by every channel: it will not change.
    bool isFinal(const sDSO_CachePoint& point) const;
    bool hasPoints() const { return writePos != 0 || isWrapped; }

    const sDSO_CachePoint& point(int slot) const { return (*points_)[static_cast<std::size_t>(slot)]; }
    static int next(int slot) { return slot + 1 == kSlots ? 0 : slot + 1; }
    static int previous(int slot) { return slot == 0 ? kSlots - 1 : slot - 1; }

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
    /// Stamps the `count` points from `dateTimePos` on as a new base: the newest carries now, the
    /// others `step` apart before it, all after the stamps given so far.
    void restartTimeBase(TimeBaseNow now, int count, double step);
    double clampedStep(double step) const;

    // The time base beyond the fields above: its monotonic origin, the nominal step it runs
    // around, the newest stamp given, and whether the samples broke since the last stamping.
    std::int64_t firstMonotonicMs_ = 0;
    double nominalTimeStep_ = 0.0;
    std::optional<std::int64_t> newestStamp_;
    std::optional<std::uint16_t> newestId_;
    bool indexJumped_ = false;

    std::optional<std::array<std::uint16_t, sDSO_CachePoint::kChannels>> readPositions_;

    std::unique_ptr<std::array<sDSO_CachePoint, kSlots>> points_;
    /// The slot of each sample index in the ring, -1 when none: finds a sample's point without a scan.
    std::unique_ptr<std::array<std::int16_t, 65536>> slotOfId_;
};

}  // namespace soltara::monitor
