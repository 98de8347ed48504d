#pragma once

#include <QByteArray>
#include <QFile>

namespace soltara::bench {

/// One field of /proc/self/status in MB (e.g. "VmRSS", "RssAnon"), or -1.
inline double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

/// The process's resident memory (VmRSS) in MB, or -1.
inline double residentMb() { return statusMb("VmRSS"); }

/// The part of it that is no file's pages (heap, stacks, anonymous maps): what a leak grows.
inline double anonymousMb() { return statusMb("RssAnon"); }

}  // namespace soltara::bench
