#include "ResponsivenessProbe.h"

#include <QFile>

#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace nvclass::test {

namespace {

constexpr int kTickMs = 5;
constexpr auto kSampleEvery = std::chrono::milliseconds(5);

// The CPU time the calling thread has spent in user mode, in milliseconds.
double ThreadUserMs()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1000.0 + double(usage.ru_utime.tv_usec) / 1000.0;
}

} // namespace

ResponsivenessProbe::ResponsivenessProbe()
{
    m_ticks.setInterval(kTickMs);
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &ResponsivenessProbe::OnTick);
}

ResponsivenessProbe::~ResponsivenessProbe()
{
    stop();
}

qint64 ResponsivenessProbe::ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // "size resident shared ...", in pages.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

void ResponsivenessProbe::start()
{
    stop();
    m_longestStallMs = 0;
    m_longestBusyMs = 0;
    m_startRss = ResidentBytes();
    m_peakRss = m_startRss;
    m_sampling = true;
    m_sampler = std::thread([this] {
        while (m_sampling) {
            const qint64 now = ResidentBytes();
            qint64 peak = m_peakRss;
            while (now > peak && !m_peakRss.compare_exchange_weak(peak, now)) { }
            std::this_thread::sleep_for(kSampleEvery);
        }
    });
    m_sinceTick.start();
    m_busySinceMs = ThreadUserMs();
    m_ticks.start();
}

void ResponsivenessProbe::stop()
{
    if (m_ticks.isActive()) {
        OnTick(); // a stall that is still going on counts too
        m_ticks.stop();
    }
    m_sampling = false;
    if (m_sampler.joinable())
        m_sampler.join();
}

// Runs on the GUI thread, whose user time it reads.
void ResponsivenessProbe::OnTick()
{
    m_longestStallMs = qMax(m_longestStallMs, m_sinceTick.restart() - kTickMs);
    const double busy = ThreadUserMs();
    m_longestBusyMs = qMax(m_longestBusyMs, busy - m_busySinceMs);
    m_busySinceMs = busy;
}

} // namespace nvclass::test
