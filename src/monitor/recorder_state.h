#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QString>

namespace soltara::monitor {

/// What the recorder and its two logs have to show: the measured sample rate, the points in the
/// cache, whether the real-time log runs and how many rows it holds, and the debug log's file. The
/// steps set it; a view shows each part when it is set.
class RecorderState : public QObject
{
    Q_OBJECT

public:
    enum class Part {
        MeasuredRate,
        PointsInCache,
        RealtimeLogging,
        RealtimeLogRows,
        DebugLogPath,
    };

    /// The sample rate the program measured, in Hz; nothing before the first measurement.
    std::optional<double> measuredRate() const { return measuredRate_; }
    int pointsInCache() const { return pointsInCache_; }
    /// Whether the real-time log writes: "Start Logging" is for a log that does not, "Stop Logging"
    /// for one that does.
    bool realtimeLogging() const { return realtimeLogging_; }
    /// The rows of the real-time log, as last counted.
    std::int32_t realtimeLogRows() const { return realtimeLogRows_; }
    /// The debug log's file, or the one that could not be opened; empty before the first start.
    QString debugLogPath() const { return debugLogPath_; }

    // Each setter announces its part, also when the value is the same: the view shows it again.
    void setMeasuredRate(double hertz);
    void setPointsInCache(int points);
    void setRealtimeLogging(bool logging);
    void setRealtimeLogRows(std::int32_t rows);
    void setDebugLogPath(const QString& path);

signals:
    void changed(soltara::monitor::RecorderState::Part part);

private:
    std::optional<double> measuredRate_;
    int pointsInCache_ = 0;
    bool realtimeLogging_ = false;
    std::int32_t realtimeLogRows_ = 0;
    QString debugLogPath_;
};

}  // namespace soltara::monitor
