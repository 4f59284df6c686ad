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
}

bool ReportQueue::Queues() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    QThread* current = QThread::currentThread();
    return app && current != app->thread() && current == m_pOwner->thread();
}

// A report was added to the pending batch.
void ReportQueue::Pending()
{
    // Queued behind whatever the thread has still to handle: the batch
    // leaves when the current event (a frame, a burst of frames read at
    // once, a request) is done, or when a wait on this thread lets events in.
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(m_pOwner, [this] { Flush(); }, Qt::QueuedConnection);
    // A flood read in one go leaves in pieces, so that the GUI thread turns
    // its event loop between them.
    if (m_pending.size() == ReportBatch::kCapacity)
        Flush();
}

void ReportQueue::Flush()
{
    if (m_pending.isEmpty())
        return;
    // The call object may die on either thread (whichever lets go of it
    // last): the batch is emptied where it runs, so its values never go
    // back to this thread to be freed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [gate = m_gate, batch = std::move(m_pending)]() mutable {
            QMutexLocker lock(&gate->mutex);
            if (gate->open)
                batch.RunAll();
            else
                batch.Clear();
        },
        Qt::QueuedConnection);
}
