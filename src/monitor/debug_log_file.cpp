/*
 * Writes the displayed ADC text with a time stamp to a text file, one line per call.
 * `open_new_file` chooses folder and name, closes the previous log, writes the heading and starts
 * the timer that flushes the buffered lines every second. Whether `LogFp` is open is the only
 * switch: without an open file, a call to write a line does nothing. Failures to open, flush or
 * close are reported to the user through the notifier.
 */
#include "monitor/debug_log_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/clock.h"
#include "common/notifier.h"
#include "monitor/recorder_state.h"
#include "monitor/required_entry.h"

namespace soltara::monitor {

// The ADC entry is looked up once and kept as an index, so the entries of `parameterSet` must keep
// their places while this object lives. The timer is only prepared here; it runs while a log is
// open.
DebugLogFile::DebugLogFile(const presentation::ParameterSet& parameterSet, RecorderState& recorderState,
                           Notifier& userNotifier, Clock& wallClock, QString program, QString fallback)
    : parameters(parameterSet),
      adcReading(requiredEntry(parameterSet, "label_MoniTempObj1_ADC")),
      state(recorderState),
      notifier(userNotifier),
      clock(wallClock),
      programPath(std::move(program)),
      fallbackFolder(std::move(fallback))
{
    flushTimer.setInterval(kFlushIntervalMs);
    QObject::connect(&flushTimer, &QTimer::timeout, [this] { flush(); });
}

// "/home/me/tool.EXE" becomes "/home/me/tool_", the time and ".txt". The name is exact to the
// second: a second start within the same second gives the same name, and the file is then
// continued because it is opened for appending.
QString DebugLogFile::fileNameFor(const QString& programPath, const QDateTime& utc)
{
    QString base = programPath;
    if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        base.chop(4);
    }
    return base + QLatin1Char('_') + utc.toUTC().toString(QStringLiteral("yyyyMMddhhmmss")) +
           QStringLiteral(".txt");
}

QString DebugLogFile::folderFor(const QString& programPath, const QString& fallbackFolder)
{
    const QFileInfo program(programPath);
    // Resolves symbolic links, so a program reached through a link into /opt is recognised as
    // installed there. The result is empty when the folder does not exist; the unresolved path
    // serves then.
    const QString canonical = QFileInfo(program.absolutePath()).canonicalFilePath();
    const QString folder = canonical.isEmpty() ? program.absolutePath() : canonical;
    // With no fallback there is no choice, so neither the system folders nor write access are
    // checked.
    if (fallbackFolder.isEmpty()) {
        return folder;
    }
    // An installed program's folder belongs to the system: a log there would outlive the user's
    // interest in it and, run with rights that can write there, clutter the installation.
    static const QRegularExpression systemFolder(
        QStringLiteral("^/(usr|opt|bin|sbin|lib[^/]*|etc|snap|nix)(/|$)"));
    // The pattern matches whole folder names: "/lib64/x" counts as a system folder, "/optical"
    // does not.
    if (systemFolder.match(folder).hasMatch() || !QFileInfo(folder).isWritable()) {
        return fallbackFolder;
    }
    return folder;
}

// The largest value, 86399999, fits easily. The count starts again at 0 at midnight UTC, so a log
// running past midnight has stamps that jump back.
quint32 DebugLogFile::timeStamp(const QDateTime& utc)
{
    return static_cast<quint32>(utc.toUTC().time().msecsSinceStartOfDay());
}

void DebugLogFile::open_new_file()
{
    const QString besideProgram = fileNameFor(programPath, clock.wallTime());
    const QString fileName = QFileInfo(besideProgram).fileName();
    const QString folder = folderFor(programPath, fallbackFolder);
    const bool toDataFolder = folder == fallbackFolder;
    if (toDataFolder) {
        QDir().mkpath(fallbackFolder);
    }
    const QString name = toDataFolder ? QDir(fallbackFolder).filePath(fileName) : besideProgram;
    // Closes a log that is still running, so its remaining lines are written and the timer stops
    // before `LogFp` is used for the new file.
    Stop_Log_file();
    QString error;
    bool opened = LogFp.open(name, BufferedAppender::Mode::Append, &error);
    if (!opened && !toDataFolder && !fallbackFolder.isEmpty()) {
        // The program's folder looked writable but took no file: the log goes where the user's data goes.
        QDir().mkpath(fallbackFolder);
        opened = LogFp.open(QDir(fallbackFolder).filePath(fileName), BufferedAppender::Mode::Append, &error);
    }
    if (!opened) {
        // Shows the path that was tried first, even if the fallback folder was tried after it.
        state.setDebugLogPath(name);
        notifier.showMessage(QStringLiteral("Log System"),
                             QStringLiteral("Cannot open the log file %1").arg(error), MessageIcon::Error);
        return;
    }
    state.setDebugLogPath(LogFp.path());
    LogFp.append("TimeStamp ADC1 ADC2\r\n");
    flushTimer.start();
}

void DebugLogFile::Debug_WriteMonitorDataToFile()
{
    if (!LogFp.isOpen()) {
        return;
    }
    // The limit counts bytes after the conversion to the local encoding, not characters.
    const QByteArray adc = parameters.at(adcReading).shown.toLocal8Bit().left(kMaxAdcText);
    LogFp.append(QByteArray::number(timeStamp(clock.wallTime())) + ' ' + adc + " \r\n");
}

// May be called with no log open, as `open_new_file` does; it then only stops the timer.
void DebugLogFile::Stop_Log_file()
{
    flushTimer.stop();
    QString error;
    if (LogFp.isOpen() && !LogFp.close(&error)) {
        notifier.showMessage(QStringLiteral("Log System"),
                             QStringLiteral("The log could not be written completely: %1").arg(error),
                             MessageIcon::Error);
    }
}

void DebugLogFile::flush()
{
    QString error;
    // A failed flush has closed the file; the state keeps its path for the user to find it.
    if (LogFp.isOpen() && !LogFp.flush(&error)) {
        // With the file closed there is nothing left to flush, and stopping the timer also keeps
        // it from ticking on until the next log.
        flushTimer.stop();
        notifier.showMessage(QStringLiteral("Log System"),
                             QStringLiteral("Logging stopped, the file cannot be written: %1").arg(error),
                             MessageIcon::Error);
    }
}

}  // namespace soltara::monitor
