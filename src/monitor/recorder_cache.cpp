#include "monitor/recorder_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace soltara::monitor {
namespace {

/// Fewer new points than this wait for a later stamping: the rate estimate needs a batch.
constexpr int kMinBatch = 10;
/// Each batch removes this share of the per-sample error.
constexpr double kCorrection = 0.01;

}  // namespace

RecorderCache::RecorderCache()
    : points_(std::make_unique<std::array<sDSO_CachePoint, kSlots>>()),
      slotOfId_(std::make_unique<std::array<std::int16_t, 65536>>())
{
    DSO_ClearCache();
}

void RecorderCache::DSO_AddDataPointToCache(int Inst, std::uint16_t id, float data)
{
    const auto channel = static_cast<std::size_t>(Inst - 1);
    const std::int16_t found = (*slotOfId_)[id];
    if (found >= 0) {
        sDSO_CachePoint& point = slot(found);
        point.data[channel] = data;
        point.dataIsSet[channel] = true;
        return;
    }
    sDSO_CachePoint& point = slot(writePos);
    if (point.id >= 0 && (*slotOfId_)[static_cast<std::size_t>(point.id)] == writePos) {
        (*slotOfId_)[static_cast<std::size_t>(point.id)] = -1;  // the ring moves past it
    }
    // A slot taken again shows nothing of the point it held before.
    point.dataIsSet.fill(false);
    point.data.fill(std::numeric_limits<float>::quiet_NaN());
    point.dateTimeIsSet = false;
    point.id = id;
    point.data[channel] = data;
    point.dataIsSet[channel] = true;
    (*slotOfId_)[id] = static_cast<std::int16_t>(writePos);
    if (++writePos == kSlots) {
        writePos = 0;
        isWrapped = true;
    }
    if (newestId_ && id != static_cast<std::uint16_t>(*newestId_ + 1)) {
        indexJumped_ = true;  // an overrun or a new read position: the samples in between are missing
    }
    newestId_ = id;
}

void RecorderCache::DSO_FillFirstDateTime(TimeBaseNow now, double nominalTimeStep)
{
    if (firstDateTimeIsSet || !hasPoints()) {
        return;
    }
    nominalTimeStep_ = nominalTimeStep;
    timeStep = nominalTimeStep;
    // The points already here were sampled before now, one time step apart; the newest carries now.
    dateTimePos = isWrapped ? writePos : 0;
    restartTimeBase(now, isWrapped ? kSlots : writePos, timeStep);
    firstDateTimeIsSet = true;
}

std::optional<double> RecorderCache::DSO_AssignDateTimeToCache(TimeBaseNow now, double nominalTimeStep)
{
    if (!firstDateTimeIsSet) {
        return std::nullopt;
    }
    int added = writePos - dateTimePos;
    if (added < 0) {
        added += kSlots;
    }
    if (added < kMinBatch) {
        return std::nullopt;
    }
    bool restart = indexJumped_;
    if (nominalTimeStep > 0.0 && nominalTimeStep != nominalTimeStep_) {
        // The device's cycle setting changed: the old step says nothing about the new rate.
        nominalTimeStep_ = nominalTimeStep;
        timeStep = nominalTimeStep;
        restart = true;
    }
    const double expected = added * timeStep + timeOffset;
    const double error = static_cast<double>(now.monotonicMs - firstMonotonicMs_) / 1000.0 - expected;
    if (restart || std::abs(error) > std::max(kRestartErrorSeconds, 3.0 * nominalTimeStep_)) {
        // A stall, an overrun or a new rate: the samples no longer run with the elapsed time.
        restartTimeBase(now, added, timeStep);
    } else {
        timeStep = clampedStep(timeStep + error / added * kCorrection);
        for (int i = 0, index = dateTimePos; i < added; ++i, index = next(index)) {
            timeOffset += timeStep;
            sDSO_CachePoint& point = slot(index);
            point.dateTime = firstDateTime + std::llround(timeOffset * 1000.0);
            point.dateTimeIsSet = true;
            newestStamp_ = point.dateTime;
        }
        dateTimePos = (dateTimePos + added) % kSlots;
    }
    return timeStep != 0.0 ? std::optional<double>(1.0 / timeStep) : std::nullopt;
}

void RecorderCache::restartTimeBase(TimeBaseNow now, int count, double step)
{
    std::int64_t newest = now.wallMs;
    double spacing = step;
    if (newestStamp_) {
        // After the stamps already given, at least a millisecond apart, even when the wall clock
        // went back: squeezed into the time since the last stamp when that is shorter.
        newest = std::max(newest, *newestStamp_ + count);
        spacing = std::min(step, static_cast<double>(newest - *newestStamp_) / 1000.0 / count);
    }
    for (int i = 0, index = dateTimePos; i < count; ++i, index = next(index)) {
        sDSO_CachePoint& point = slot(index);
        point.dateTime = newest - std::llround((count - 1 - i) * spacing * 1000.0);
        point.dateTimeIsSet = true;
    }
    firstDateTime = newest;
    firstMonotonicMs_ = now.monotonicMs;
    timeOffset = 0.0;
    dateTimePos = (dateTimePos + count) % kSlots;
    newestStamp_ = newest;
    indexJumped_ = false;
}

double RecorderCache::clampedStep(double step) const
{
    if (nominalTimeStep_ <= 0.0) {
        return std::max(step, 0.0);  // no setting to hold it to: it only must not run backwards
    }
    return std::clamp(step, 0.5 * nominalTimeStep_, 2.0 * nominalTimeStep_);
}

void RecorderCache::DSO_FindNewestFullySetPos()
{
    int index = previous(writePos);
    for (int skipped = 0; skipped < kSlots; ++skipped, index = previous(index)) {
        if (!slot(index).fullySet()) {
            continue;
        }
        newestPos = next(index);
        // Readers get the stamped points up to it; older slots are stamped in ring order.
        int stamped = 0;
        for (int k = index; stamped < kSlots - skipped && slot(k).id >= 0 && slot(k).dateTimeIsSet;
             k = previous(k)) {
            ++stamped;
        }
        pointsInCache = stamped;
        return;
    }
    pointsInCache = 0;
}

void RecorderCache::DSO_ClearCache()
{
    firstDateTime = 0;
    timeOffset = 0.0;
    timeStep = 0.0;
    firstDateTimeIsSet = false;
    isWrapped = false;
    dateTimePos = 0;
    writePos = 0;
    csvPos = 0;
    pointsInCache = 0;
    for (auto& point : *points_) {
        point.id = -1;
        point.dateTime = 0;
        point.dateTimeIsSet = false;
        point.dataIsSet.fill(false);
        point.data.fill(std::numeric_limits<float>::quiet_NaN());
    }
    slotOfId_->fill(-1);
    firstMonotonicMs_ = 0;
    nominalTimeStep_ = 0.0;
    newestStamp_.reset();
    newestId_.reset();
    indexJumped_ = false;
    readPositions_.reset();
}

void RecorderCache::setReadPositions(const std::array<std::uint16_t, sDSO_CachePoint::kChannels>& positions)
{
    readPositions_ = positions;
}

bool RecorderCache::isFinal(const sDSO_CachePoint& point) const
{
    if (point.id < 0 || !point.dateTimeIsSet) {
        return false;
    }
    if (point.fullySet()) {
        return true;
    }
    if (!readPositions_) {
        return false;
    }
    for (const std::uint16_t position : *readPositions_) {
        // Passed: the position is ahead of the point by less than half the index range.
        const auto ahead = static_cast<std::uint16_t>(position - static_cast<std::uint16_t>(point.id));
        if (ahead == 0 || ahead > 32768) {
            return false;
        }
    }
    return true;
}

int RecorderCache::DSO_GetNewestData(std::span<const sDSO_CachePoint*> points, int nrOfRequested) const
{
    if (pointsInCache == 0 || nrOfRequested <= 0) {
        return 0;
    }
    const int count =
        std::min({nrOfRequested, static_cast<int>(pointsInCache), static_cast<int>(points.size())});
    int index = newestPos - count;
    if (index < 0) {
        index += kSlots;
    }
    for (int i = 0; i < count; ++i, index = next(index)) {
        points[static_cast<std::size_t>(i)] = &point(index);
    }
    return count;
}

}  // namespace soltara::monitor
