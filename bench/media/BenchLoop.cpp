/*
 * Lets a benchmark wait on a condition by polling it between turns of the event loop, and reads a
 * process's CPU time from /proc.
 */
#include "BenchLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <unistd.h>

namespace BenchLoop {

QTextStream& Out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool Await(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so one that already holds succeeds even with 0
    // ms.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void Spin(int ms)
{
    Await([] { return false; }, ms);
}

double CpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(file.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
    // Counting the state field as 0, user ticks are field 11 and system ticks 12; at 100 ticks a
    // second, 250 and 50 make 3.0 s.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

} // namespace BenchLoop
