#include "data/ReportQueue.h"

#include "core/ThreadCpuClock.h"

#include <QCoreApplication>
#include <QThread>

#include <iterator>

ReportQueue::ReportQueue(QObject* owner)
    : m_pOwner(owner)
    , m_gate(QSharedPointer<Gate>::create())
{
}

ReportQueue::~ReportQueue()
{
    Close();
}

void ReportQueue::Close()
{
    QMutexLocker lock(&m_gate->mutex);
    m_gate->open = false;
    m_pending.clear();
    QMutexLocker inbox(&m_gate->inboxMutex);
    m_gate->inbox.clear();
}

void ReportQueue::Post(std::function<void()> report)
{
    const QCoreApplication* app = QCoreApplication::instance();
    QThread* current = QThread::currentThread();
    if (!app || current == app->thread() || current != m_pOwner->thread()) {
        report();
        return;
    }
    m_pending.append(std::move(report));
    // Queued behind whatever the thread has still to handle: the reports
    // leave when the current event (a frame, a burst of frames read at
    // once, a request) is done, or when a wait on this thread lets events in.
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(m_pOwner, [this] { Flush(); }, Qt::QueuedConnection);
}

void ReportQueue::Flush()
{
    if (m_pending.isEmpty())
        return;
    QMutexLocker lock(&m_gate->inboxMutex);
    m_gate->inbox.insert(m_gate->inbox.end(), std::make_move_iterator(m_pending.begin()),
        std::make_move_iterator(m_pending.end()));
    m_pending.clear();
    if (!m_gate->turnAsked)
        AskTurn(m_gate);
}

// The caller holds the inbox's lock. Qt sends the events posted while it
// sends others only on its next turn, so each piece has a turn of its own.
void ReportQueue::AskTurn(const QSharedPointer<Gate>& gate)
{
    gate->turnAsked = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [gate] { RunPiece(gate); }, Qt::QueuedConnection);
}

void ReportQueue::RunPiece(const QSharedPointer<Gate>& gate)
{
    QMutexLocker lock(&gate->mutex);
    {
        QMutexLocker inbox(&gate->inboxMutex);
        gate->turnAsked = false;
    }
    const double start = ThreadCpuMs();
    for (int ran = 0; ran < kMaxBatch && gate->open && ThreadCpuMs() - start < kSliceMs; ++ran) {
        Report report;
        {
            QMutexLocker inbox(&gate->inboxMutex);
            if (gate->inbox.empty())
                return;
            report = std::move(gate->inbox.front());
            gate->inbox.pop_front();
        }
        report();
    }
    QMutexLocker inbox(&gate->inboxMutex);
    if (!gate->inbox.empty() && !gate->turnAsked)
        AskTurn(gate);
}
