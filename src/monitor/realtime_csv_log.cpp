/*
 * Writes the recorder's cached points to a CSV file while a real-time log runs.
 * DSO_CsvWriteValuesDown moves csvPos towards writePos, appending one row per final point, and a
 * timer flushes the appended rows. nrOfLogEntrys counts the data rows appended, rowsOnDisk those
 * covered by the last successful flush or close. When writing fails, the first falls back to the
 * second, so the count shown matches the file.
 */
#include "monitor/realtime_csv_log.h"

#include <QDateTime>

#include "common/notifier.h"
#include "common/number_format.h"
#include "monitor/recorder_cache.h"
#include "monitor/recorder_state.h"

namespace soltara::monitor {
namespace {

// Adds the milliseconds of column B to the time in column A, as a fraction of a day, the unit in
// which spreadsheets count time. It names row 2, so only the first row after the header carries
// it.
constexpr char kFormula[] = "=A2+B2/86400000";
constexpr char kLineEnd[] = "\r\n";

/// "yyyy-MM-dd HH:mm:ss;fff": the milliseconds stand in their own column.
QByteArray timeFields(std::int64_t ms)
{
    // The milliseconds have three digits, so 7 ms after 12:00:05 gives "12:00:05;007". The time is
    // local.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss;zzz")).toLatin1();
}

}  // namespace

RealtimeCsvLog::RealtimeCsvLog(Notifier& userNotifier, RecorderCache& recorderCache,
                               RecorderState& recorderState)
    : notifier(userNotifier), cache(recorderCache), state(recorderState)
{
    flushTimer.setInterval(kFlushIntervalMs);
    QObject::connect(&flushTimer, &QTimer::timeout, [this] { flush(); });
}

bool RealtimeCsvLog::DSO_CsvStartLogging(const QString& path)
{
    QString error;
    if (!DSO_StreamWriter.open(path, BufferedAppender::Mode::Replace, &error)) {
        notifier.DebugMsg(error);
        notifier.showMessage(QStringLiteral("RGB-2736 Service Software"),
                             QStringLiteral("File is not writable."), MessageIcon::Error);
        return false;
    }
    DSO_StreamWriter.append(QByteArray(kHeader) + kLineEnd);
    cache.csvFormulaPending = true;
    cache.nrOfLogEntrys = 0;
    rowsOnDisk = 0;
    // Set before the first flush, so that a failure there can set it back to false. That flush
    // tries the file with the header alone, and the return value tells whether the log survived
    // it.
    state.setRealtimeLogging(true);
    flush();
    flushTimer.start();
    return isLogging();
}

void RealtimeCsvLog::DSO_CsvStopLogging()
{
    flushTimer.stop();
    QString error;
    if (isLogging()) {
        if (DSO_StreamWriter.close(&error)) {
            rowsOnDisk = cache.nrOfLogEntrys;
        } else {
            // Rows appended since the last successful flush are taken off the count again.
            cache.nrOfLogEntrys = rowsOnDisk;
            notifier.showMessage(QStringLiteral("Real Time Data logger"),
                                 QStringLiteral("The log could not be written completely: %1").arg(error),
                                 MessageIcon::Error);
        }
    }
    showRowCount();
    state.setRealtimeLogging(false);
}

void RealtimeCsvLog::DSO_CsvWriteValuesDown()
{
    if (!isLogging()) {
        cache.csvPos = cache.writePos;  // a log started later begins with the points after it
        return;
    }
    // Stops at the first point that is not final, even if later ones are, so rows keep the order
    // of the cache.
    while (cache.csvPos != cache.writePos) {
        const sDSO_CachePoint& point = cache.point(cache.csvPos);
        if (!cache.isFinal(point)) {
            break;  // not stamped, or a channel still to come: the next acquisition tries again
        }
        DSO_StreamWriter.append(dataRow(point, cache.csvFormulaPending));
        cache.csvPos = RecorderCache::next(cache.csvPos);
        ++cache.nrOfLogEntrys;
        cache.csvFormulaPending = false;
    }
    showRowCount();
}

void RealtimeCsvLog::showRowCount() { state.setRealtimeLogRows(cache.nrOfLogEntrys); }

void RealtimeCsvLog::DSO_CsvWriteConnectionLost(std::int64_t nowMs)
{
    if (!isLogging()) {
        return;
    }
    // Takes the formula if it is the first row, but is not counted in nrOfLogEntrys.
    DSO_StreamWriter.append(connectionLostRow(nowMs, cache.csvFormulaPending));
    cache.csvFormulaPending = false;
}

QByteArray RealtimeCsvLog::dataRow(const sDSO_CachePoint& point, bool formula)
{
    QByteArray row =
        timeFields(point.dateTime) + ';' + (formula ? kFormula : "") + ';' + QByteArray::number(point.id);
    for (std::size_t channel = 0; channel < point.data.size(); ++channel) {
        // A channel the device never delivered for this point stays an empty field.
        row += ';';
        if (point.dataIsSet[channel]) {
            row += numfmt::formatGeneralFloat(point.data[channel]).toLatin1();
        }
    }
    return row + kLineEnd;
}

QByteArray RealtimeCsvLog::connectionLostRow(std::int64_t nowMs, bool formula)
{
    // The text stands in the fourth field, where a data row has the point's id.
    return timeFields(nowMs) + ';' + (formula ? kFormula : "") + ";Connection Lost!" + kLineEnd;
}

void RealtimeCsvLog::flush()
{
    if (!isLogging()) {
        return;
    }
    QString error;
    if (DSO_StreamWriter.flush(&error)) {
        rowsOnDisk = cache.nrOfLogEntrys;
    } else {
        stopAfterFailure(error);
    }
}

void RealtimeCsvLog::stopAfterFailure(const QString& error)
{
    flushTimer.stop();
    DSO_StreamWriter.close();
    // The rows of the failed flush are not in the file (a partly written one is cut off again).
    cache.nrOfLogEntrys = rowsOnDisk;
    showRowCount();
    state.setRealtimeLogging(false);
    notifier.showMessage(QStringLiteral("Real Time Data logger"),
                         QStringLiteral("Logging stopped, the file cannot be written: %1").arg(error),
                         MessageIcon::Error);
}

}  // namespace soltara::monitor
