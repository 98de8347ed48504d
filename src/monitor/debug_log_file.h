#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

#include "common/buffered_appender.h"

namespace soltara {
class Clock;
class Notifier;
}  // namespace soltara
namespace soltara::presentation {
class ParameterSet;
}

namespace soltara::monitor {

class RecorderState;

/// The debug log file: once per service pass a UTC time stamp and the raw ADC reading of the object
/// sensor, for analysing the sensor signal over time. Next to the program, or in the user's data
/// folder when the program is installed in a system folder or its folder takes no files. Its file
/// goes into the state.
class DebugLogFile
{
public:
    static constexpr int kFlushIntervalMs = 1000;
    static constexpr int kMaxAdcText = 49;

    /// `parameters`: the ADC reading as the window shows it.
    DebugLogFile(const presentation::ParameterSet& parameters, RecorderState& state, Notifier& notifier,
                 Clock& clock, QString programPath, QString fallbackFolder);

    /// "Start Logging": a new file named after the program and the UTC time.
    void open_new_file();
    /// One line, while a file is open.
    void Debug_WriteMonitorDataToFile();
    /// "Stop Logging".
    void Stop_Log_file();

    bool isOpen() const { return LogFp.isOpen(); }
    QString path() const { return LogFp.path(); }

    /// The program's path with ".exe" replaced by "_" (or "_" appended), the UTC time as
    /// yyyyMMddhhmmss, and ".txt".
    static QString fileNameFor(const QString& programPath, const QDateTime& utc);
    /// The folder the log goes to: the program's own, or `fallbackFolder` when the program lives in a
    /// system folder (/usr, /opt, /bin, /sbin, /lib..., /etc, /snap, /nix) or its folder is not writable.
    static QString folderFor(const QString& programPath, const QString& fallbackFolder);
    /// Milliseconds since midnight UTC.
    static quint32 timeStamp(const QDateTime& utc);

private:
    void flush();

    const presentation::ParameterSet& parameters;
    std::size_t adcReading;  ///< the entry of "label_MoniTempObj1_ADC"
    RecorderState& state;
    Notifier& notifier;
    Clock& clock;
    QString programPath;
    QString fallbackFolder;
    BufferedAppender LogFp;
    QTimer flushTimer;
};

}  // namespace soltara::monitor
