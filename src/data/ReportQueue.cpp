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
    m_pending.clear();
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
    // Queued behind whatever the thread has still to handle: the batch
    // leaves when the current event (a frame, a burst of frames read at
    // once, a request) is done, or when a wait on this thread lets events in.
    if (m_pending.size() == 1)
        QMetaObject::invokeMethod(m_pOwner, [this] { Flush(); }, Qt::QueuedConnection);
    // A flood read in one go leaves in pieces, so that the GUI thread turns
    // its event loop between them.
    if (m_pending.size() == kMaxBatch)
        Flush();
}

void ReportQueue::Flush()
{
    if (m_pending.isEmpty())
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [gate = m_gate, batch = std::exchange(m_pending, Batch())] {
            QMutexLocker lock(&gate->mutex);
            if (!gate->open)
                return;
            for (const auto& report : batch)
                report();
        },
        Qt::QueuedConnection);
}
