#include "platform/VideoFrameSink.h"

#include <QMutexLocker>

void VideoFrameSink::Present(const QImage& frame)
{
    QMutexLocker lock(&m_mutex);
    m_frame = frame;
    ++m_dwFrames;
    if (!m_pView || m_bRepaintAsked)
        return;
    m_bRepaintAsked = true;
    // Posted under the lock: the view cannot detach, and so cannot be
    // destroyed, in between; a posted call dies with its receiver.
    QMetaObject::invokeMethod(m_pView, "update", Qt::QueuedConnection);
}

QImage VideoFrameSink::TakeFrame()
{
    QMutexLocker lock(&m_mutex);
    m_bRepaintAsked = false;
    return m_frame;
}

quint64 VideoFrameSink::FrameCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_dwFrames;
}

void VideoFrameSink::Attach(QObject* view)
{
    QMutexLocker lock(&m_mutex);
    m_pView = view;
    m_bRepaintAsked = false;
}

void VideoFrameSink::Detach()
{
    QMutexLocker lock(&m_mutex);
    m_pView = nullptr;
}

QObject* VideoFrameSink::View() const
{
    QMutexLocker lock(&m_mutex);
    return m_pView;
}
