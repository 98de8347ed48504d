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
    point.dataIsSet.fill(false);
    point.dateTimeIsSet = false;
    point.id = id;
    point.data[channel] = data;
    point.dataIsSet[channel] = true;
    (*slotOfId_)[id] = static_cast<std::int16_t>(writePos);
    if (++writePos == kSlots) {
        writePos = 0;
        isWrapped = true;
    }
}

void RecorderCache::DSO_FillFirstDateTime(std::int64_t nowMs, double nominalTimeStep)
{
    if (firstDateTimeIsSet || writePos == 0) {
        return;
    }
    firstDateTime = nowMs;
    timeOffset = 0.0;
    timeStep = nominalTimeStep;
    // The points already here were sampled before now, one time step apart; the newest carries now.
    for (int i = 0; i < writePos; ++i) {
        sDSO_CachePoint& point = slot(i);
        point.dateTime = firstDateTime - std::llround((writePos - 1 - i) * timeStep * 1000.0);
        point.dateTimeIsSet = true;
    }
    dateTimePos = writePos;
    firstDateTimeIsSet = true;
}

std::optional<double> RecorderCache::DSO_AssignDateTimeToCache(std::int64_t nowMs)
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
    const double expected = added * timeStep + timeOffset;
    const double error = static_cast<double>(nowMs - firstDateTime) / 1000.0 - expected;
    timeStep += error / added * kCorrection;
    for (int i = 0, index = dateTimePos; i < added; ++i, index = next(index)) {
        timeOffset += timeStep;
        sDSO_CachePoint& point = slot(index);
        point.dateTime = firstDateTime + std::llround(timeOffset * 1000.0);
        point.dateTimeIsSet = true;
    }
    dateTimePos = (dateTimePos + added) % kSlots;
    return timeStep != 0.0 ? std::optional<double>(1.0 / timeStep) : std::nullopt;
}

void RecorderCache::DSO_FindNewestFullySetPos()
{
    int index = writePos == 0 ? kSlots - 1 : writePos - 1;
    for (int skipped = 0; skipped < kSlots; ++skipped) {
        if (slot(index).fullySet()) {
            newestPos = (index + 1) % kSlots;
            pointsInCache = isWrapped ? kSlots - skipped : newestPos;
            return;
        }
        index = index == 0 ? kSlots - 1 : index - 1;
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
