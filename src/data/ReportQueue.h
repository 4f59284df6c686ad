#pragma once

#include <QMutex>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QVector>

#include <deque>
#include <functional>

class QObject;

// Carries a worker's reports to the GUI thread: the reports raised while
// the worker's thread handles one event are handed over together, into an
// inbox that the GUI thread empties a piece per turn of its event loop: at
// most kMaxBatch reports, and none begun once the piece has taken kSliceMs
// of the thread's CPU time (a flood of costly reports, long chat lines each
// laid out, must not hold the window). Each is emitted in the order
// raised, so that the GUI's receivers (connected the usual way) are called
// directly. One queued call per report would wake the GUI thread and lock
// its event queue every time, which costs the worker about as much as
// reading the message that raised it. A GUI thread that falls behind a
// flood finds the reports of many turns waiting, and still takes only one
// piece of them a turn: its timers, input and painting come between.
// Raised on the GUI thread itself, on a thread other than the worker's, or
// with no application, a report is emitted at once. A report's values are
// let go of on the GUI thread, after it ran.
// Threads: Post on the worker's thread only; the reports run on the GUI
// thread, and never after the queue is gone (the worker's reports need the
// worker alive): what is still on its way then is dropped.
class ReportQueue
{
public:
    // `owner` lives on the worker's thread; the end of the turn is found
    // through its event queue.
    explicit ReportQueue(QObject* owner);
    ~ReportQueue();
    ReportQueue(const ReportQueue&) = delete;
    ReportQueue& operator=(const ReportQueue&) = delete;

    void Post(std::function<void()> report);
    // No report runs from here on: called as the worker starts to go.
    void Close();

private:
    using Report = std::function<void()>;
    static constexpr int kMaxBatch = 64;
    static constexpr double kSliceMs = 10;
    // Shared with the GUI thread's turns to come: closed when the queue goes.
    struct Gate
    {
        QRecursiveMutex mutex; // a report's receiver may run a nested loop
        bool open = true;
        QMutex inboxMutex;
        std::deque<Report> inbox;
        bool turnAsked = false; // a turn to empty the inbox is on its way
    };

    void Flush();
    static void AskTurn(const QSharedPointer<Gate>& gate);
    static void RunPiece(const QSharedPointer<Gate>& gate);

    QObject* m_pOwner;
    QSharedPointer<Gate> m_gate;
    QVector<Report> m_pending;
};
