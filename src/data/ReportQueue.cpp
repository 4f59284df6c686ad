#include "data/ReportQueue.h"

#include <QCoreApplication>
#include <QThread>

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
    m_pending.Clear();
    QMutexLocker inbox(&m_gate->inboxMutex);
    m_gate->inbox.clear();
}

bool ReportQueue::Queues() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    QThread* current = QThread::currentThread();
    return app && current != app->thread() && current == m_pOwner->thread();
}

// A report was added to the pending piece.
void ReportQueue::Pending()
{
    // Queued behind whatever the thread has still to handle: the piece
    // leaves when the current event (a frame, a burst of frames read at
    // once, a request) is done, or when a wait on this thread lets events in.
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(m_pOwner, [this] { Flush(); }, Qt::QueuedConnection);
    if (m_pending.size() == ReportBatch::kCapacity)
        Flush();
}

void ReportQueue::Flush()
{
    if (m_pending.isEmpty())
        return;
    QMutexLocker lock(&m_gate->inboxMutex);
    m_gate->inbox.push_back(std::move(m_pending));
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

// The piece is let go of here, on the GUI thread, whether it ran or not.
void ReportQueue::RunPiece(const QSharedPointer<Gate>& gate)
{
    ReportBatch piece;
    {
        QMutexLocker lock(&gate->inboxMutex);
        gate->turnAsked = false;
        if (gate->inbox.empty())
            return;
        piece = std::move(gate->inbox.front());
        gate->inbox.pop_front();
        if (!gate->inbox.empty())
            AskTurn(gate);
    }
    QMutexLocker lock(&gate->mutex);
    if (gate->open)
        piece.RunAll();
    else
        piece.Clear();
}
