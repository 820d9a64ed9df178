#pragma once

// The process's resident memory, for the benchmarks that weigh it.

#include <QFile>

// Kilobytes, as the kernel counts them in /proc/self/status; -1 when unreadable.
inline long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
