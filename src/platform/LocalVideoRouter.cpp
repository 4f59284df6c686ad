/*
 * Hands each frame to the views and observer bound at that moment, and tells the caller when it
 * was the first. Binding, clearing and delivery share m_mutex, which stays held while a sink or
 * the observer runs. Unbinding therefore waits for a delivery in progress, and those callbacks
 * must not call back into the router, as the mutex is not recursive.
 */
#include "platform/LocalVideoRouter.h"

#include "platform/RtcVideoFrameObserver.h"

#include <QMutexLocker>

#include <utility>

void LocalVideoRouter::SetLocalView(const std::shared_ptr<VideoFrameSink>& view)
{
    QMutexLocker lock(&m_mutex);
    m_pLocalView = view;
}

void LocalVideoRouter::SetRemoteView(qint64 uid, const std::shared_ptr<VideoFrameSink>& view)
{
    QMutexLocker lock(&m_mutex);
    if (view)
        m_mapRemoteViews.insert(uid, view);
    else
        m_mapRemoteViews.remove(uid);
}

void LocalVideoRouter::SetObserver(RtcVideoFrameObserver* observer)
{
    QMutexLocker lock(&m_mutex);
    m_pObserver = observer;
}

void LocalVideoRouter::SetMuted(qint64 uid, bool mute)
{
    QMutexLocker lock(&m_mutex);
    if (mute)
        m_setMuted.insert(uid);
    else
        m_setMuted.remove(uid);
}

void LocalVideoRouter::ForgetParticipant(qint64 uid)
{
    QMutexLocker lock(&m_mutex);
    // Only the first-frame mark goes; the view and the mute setting stay for a return.
    m_setSeen.remove(uid);
}

void LocalVideoRouter::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_pLocalView.reset();
    m_mapRemoteViews.clear();
    m_pObserver = nullptr;
    m_setMuted.clear();
    m_setSeen.clear();
    m_bLocalSeen = false;
}

std::shared_ptr<VideoFrameSink> LocalVideoRouter::LocalView() const
{
    QMutexLocker lock(&m_mutex);
    return m_pLocalView;
}

std::shared_ptr<VideoFrameSink> LocalVideoRouter::RemoteView(qint64 uid) const
{
    QMutexLocker lock(&m_mutex);
    return m_mapRemoteViews.value(uid);
}

bool LocalVideoRouter::DeliverLocal(const QImage& frame)
{
    QMutexLocker lock(&m_mutex);
    // A frame without a view leaves m_bLocalSeen alone, so the first one shown still counts.
    if (!m_pLocalView)
        return false;
    m_pLocalView->Present(frame);
    return !std::exchange(m_bLocalSeen, true);
}

bool LocalVideoRouter::DeliverRemote(qint64 uid, const QImage& frame)
{
    QMutexLocker lock(&m_mutex);
    // Tested before the seen mark, so the first frame after unmuting can still be reported as the
    // first.
    if (m_setMuted.contains(uid))
        return false;
    if (m_pObserver)
        m_pObserver->OnRenderVideoFrame(uid, frame);
    if (const std::shared_ptr<VideoFrameSink> view = m_mapRemoteViews.value(uid))
        view->Present(frame);
    if (m_setSeen.contains(uid))
        return false;
    m_setSeen.insert(uid);
    return true;
}
