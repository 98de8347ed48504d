/*
 * Turns frames and notes into time-stamped lines, keeps the latest in memory and appends them to a
 * file if one is open. The three public writers all end in add, which holds the mutex while it
 * takes the time, stores the line and writes it. Frames are made printable before that, outside
 * the lock.
 */
#include "sim/request_log.h"

#include <algorithm>
#include <string_view>

namespace soltara::sim {
namespace {

QString printable(const std::string& frame)
{
    // Without a CR, find gives npos and substr takes the whole frame. Plain ASCII, checked here,
    // needs no work character by character.
    const std::string_view shown = std::string_view(frame).substr(0, frame.find('\r'));
    if (std::all_of(shown.begin(), shown.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        return QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
    }
    QString text;
    text.reserve(static_cast<qsizetype>(frame.size()));
    for (char c : frame) {
        if (c == '\r') {
            continue;
        }
        // Where char is signed, a byte such as 0xE9 would be negative; the cast makes it come out
        // as "\xe9".
        const auto byte = static_cast<unsigned char>(c);
        text += (byte >= 0x20 && byte < 0x7F) ? QChar(byte)
                                              : QStringLiteral("\\x%1").arg(byte, 2, 16, QChar('0'));
    }
    return text;
}

}  // namespace

RequestLog::RequestLog() { clock_.start(); }

bool RequestLog::openFile(const QString& path, QString* error)
{
    // The same mutex as in add, so the file can be opened while other threads are logging.
    // Existing contents are kept, as the file is opened for appending.
    std::lock_guard lock(mutex_);
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error) {
            *error = QStringLiteral("cannot open log file %1: %2").arg(path, file_.errorString());
        }
        return false;
    }
    return true;
}

void RequestLog::request(const std::string& frame) { add('<', printable(frame)); }

void RequestLog::sent(const std::string& frame) { add('>', printable(frame)); }

void RequestLog::note(const QString& text) { add('-', text); }

void RequestLog::add(QChar direction, const QString& text)
{
    // Locked before the clock is read, so that the lines stand in order of time both in memory and
    // in the file.
    std::lock_guard lock(mutex_);
    // The text must be filled in last: a request such as "%010001?IF5800" contains what arg()
    // takes for a place marker, and a later arg() would replace it.
    const QString line = QStringLiteral("%1 %2 %3")
                             .arg(static_cast<double>(clock_.elapsed()) / 1000.0, 8, 'f', 3)
                             .arg(direction)
                             .arg(text);
    lines_.append(line);
    if (lines_.size() > kMaxLines) {
        lines_.remove(0, lines_.size() - kMaxLines);
    }
    if (file_.isOpen()) {
        file_.write(line.toUtf8() + '\n');
        // Flushed after each line, so the file is up to date even if the process ends abruptly.
        file_.flush();
    }
}

QStringList RequestLog::lines() const
{
    std::lock_guard lock(mutex_);
    // A list of its own: a shared copy would let add() grow the storage in place on the device
    // thread as soon as the reader drops it, with nothing ordering the reader's last look before it.
    return QStringList(lines_.cbegin(), lines_.cend());
}

void RequestLog::clear()
{
    std::lock_guard lock(mutex_);
    // Empties only the memory; the file keeps its lines and the clock runs on.
    lines_.clear();
}

}  // namespace soltara::sim
