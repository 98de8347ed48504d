#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QTimer>

#include "common/buffered_appender.h"

namespace soltara {
class Notifier;
}  // namespace soltara

namespace soltara::monitor {

class RecorderCache;
class RecorderState;
struct sDSO_CachePoint;

/// The real-time CSV log: every final recorder point as one row, in ring order and exactly once
/// (a channel the device could not deliver is an empty field), and one row per service pass while
/// the link is down. Rows reach the disk at least once a second and when the log stops. Whether it
/// logs and the rows counted go into the state.
class RealtimeCsvLog
{
public:
    static constexpr char kHeader[] =
        "DateTime; ms; Time; id; CH1 Object Temp; CH1 Current; CH1 CtrlV; CH2 Object Temp; CH2 Current; CH2 "
        "CtrlV;;Recommended format for Row C: TT.MM.JJ hh:mm:ss.000 or TT.MM.JJ hh:mm:ss,000";
    static constexpr int kFlushIntervalMs = 500;

    RealtimeCsvLog(Notifier& notifier, RecorderCache& cache, RecorderState& state);

    /// Starts a new log in `path`, replacing the file; false (after the message) when it cannot be made.
    bool DSO_CsvStartLogging(const QString& path);
    void DSO_CsvStopLogging();
    /// Writes the points that are complete since the last call.
    void DSO_CsvWriteValuesDown();
    /// One "Connection Lost!" row stamped `nowMs` (local wall-clock ms).
    void DSO_CsvWriteConnectionLost(std::int64_t nowMs);

    bool isLogging() const { return DSO_StreamWriter.isOpen(); }
    QString path() const { return DSO_StreamWriter.path(); }

    /// The data row of a point; the formula goes into field 3 when `formula` is set.
    static QByteArray dataRow(const sDSO_CachePoint& point, bool formula);
    static QByteArray connectionLostRow(std::int64_t nowMs, bool formula);

private:
    /// Writes what is buffered; a failure (the file deleted or replaced, a full disk) stops the log
    /// with a message naming the file and why.
    void flush();
    void stopAfterFailure(const QString& error);
    /// The rows written so far, into the state.
    void showRowCount();

    Notifier& notifier;
    RecorderCache& cache;
    RecorderState& state;
    BufferedAppender DSO_StreamWriter;
    /// The data rows that reached the file: the count falls back to it when a flush fails.
    std::int32_t rowsOnDisk = 0;
    QTimer flushTimer;
};

}  // namespace soltara::monitor
