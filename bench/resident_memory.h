#pragma once

#include <QByteArray>
#include <QFile>

namespace soltara::bench {

/// The process's resident memory (VmRSS of /proc/self/status) in MB, or -1.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

}  // namespace soltara::bench
