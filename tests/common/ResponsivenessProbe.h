#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <thread>

namespace nvclass::test {

// Watches the process while a case plays: the longest time the GUI thread
// went without turning its event loop (a short timer that is late by that
// much), both on the wall clock and in the GUI thread's own CPU time in
// user mode, and how far the resident memory rose above where it stood at
// start(). The user time is what a bound should hold to: on a machine
// shared with other work the wall clock also counts every other thread's
// turn, and the thread's system time what the kernel does meanwhile, for
// others too (reclaiming memory when a page is first touched, freeing other
// processes' pages in an interrupt taken on this thread's time): beside
// other suites (load 140 on eight cores) a turn of 100 ms in user mode took
// 460 ms more in the kernel.
// A window that works too long in one go does that work in user mode.
// The memory is read on a thread of its own, so a GUI thread that hangs is
// measured too.
class ResponsivenessProbe : public QObject
{
public:
    ResponsivenessProbe();
    ~ResponsivenessProbe() override;

    void start();
    void stop();
    qint64 longestStallMs() const { return m_longestStallMs; }
    // The most CPU time the GUI thread spent in user mode between two turns.
    double longestBusyMs() const { return m_longestBusyMs; }
    qint64 memoryGrowthBytes() const { return m_peakRss - m_startRss; }

    // The process's resident memory now, in bytes.
    static qint64 ResidentBytes();

private:
    void OnTick();

    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    qint64 m_longestStallMs = 0;
    double m_busySinceMs = 0; // the GUI thread's user time at the last turn
    double m_longestBusyMs = 0;
    qint64 m_startRss = 0;
    std::atomic<qint64> m_peakRss { 0 };
    std::atomic<bool> m_sampling { false };
    std::thread m_sampler;
};

} // namespace nvclass::test
