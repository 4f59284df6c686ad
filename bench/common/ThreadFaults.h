#pragma once

#include <QFile>

// Minor page faults the calling thread has taken (its first touches of
// fresh memory), from /proc; 0 where it cannot be read. On a virtual
// machine each costs tens of microseconds, more while other processes
// press on memory, so they show where a thread's CPU time grows with the
// machine's load though its work does not.
inline long ThreadMinorFaults()
{
    QFile stat(QStringLiteral("/proc/thread-self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold spaces: state is
    // the first of them, minor faults the seventh.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields.at(7).toLong() : 0;
}
