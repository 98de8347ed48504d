/*
 * Keeps the latest recorder and log figures and announces each write by its part, storing the
 * value before the signal so that directly connected slots read the new one.
 */
#include "monitor/recorder_state.h"

namespace soltara::monitor {

void RecorderState::setMeasuredRate(double hertz)
{
    measuredRate_ = hertz;
    emit changed(Part::MeasuredRate);
}

// Signals even when the count is unchanged.
void RecorderState::setPointsInCache(int points)
{
    pointsInCache_ = points;
    emit changed(Part::PointsInCache);
}

void RecorderState::setRealtimeLogging(bool logging)
{
    realtimeLogging_ = logging;
    emit changed(Part::RealtimeLogging);
}

void RecorderState::setRealtimeLogRows(std::int32_t rows)
{
    realtimeLogRows_ = rows;
    emit changed(Part::RealtimeLogRows);
}

void RecorderState::setDebugLogPath(const QString& path)
{
    debugLogPath_ = path;
    emit changed(Part::DebugLogPath);
}

}  // namespace soltara::monitor
