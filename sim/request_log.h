#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <mutex>

namespace soltara::sim {

/// One line per request, answer and notable event, with the seconds since the device started:
///   "   1.234 < %010001?IF5800"     request as received (without the CR)
///   "   1.235 > !0100016240-..."    frame sent
///   "   1.236 - dropped answer"     what the device did instead
/// Kept in memory for tests and, optionally, appended to a file. Thread-safe.
class RequestLog
{
public:
    RequestLog();
    bool openFile(const QString& path, QString* error);

    void request(const std::string& frame);
    void sent(const std::string& frame);
    void note(const QString& text);

    /// The most recent lines; older ones are let go past kMaxLines (a long run keeps its memory).
    QStringList lines() const;
    static constexpr qsizetype kMaxLines = 100000;
    void clear();

private:
    void add(QChar direction, const QString& text);

    mutable std::mutex mutex_;
    QElapsedTimer clock_;
    QStringList lines_;
    QFile file_;
};

}  // namespace soltara::sim
