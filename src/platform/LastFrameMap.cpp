/*
 * Records when each participant's latest frame came, by uid, for comparison with Now(). The
 * picture itself is ignored. Stamps and Now() use the same replaceable clock, so their difference
 * is a frame's age in seconds.
 */
#include "platform/LastFrameMap.h"

#include <QDateTime>
#include <QMutexLocker>

LastFrameMap::LastFrameMap()
    : m_fnNow([] { return QDateTime::currentSecsSinceEpoch(); })
{ }

void LastFrameMap::OnRenderVideoFrame(qint64 uid, const QImage&)
{
    // The lock covers the clock call too, so a clock must not call back into this map: the mutex
    // is not recursive.
    QMutexLocker lock(&m_mutex);
    m_mapLastFrame.insert(uid, m_fnNow());
}

std::optional<qint64> LastFrameMap::LastFrame(qint64 uid) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_mapLastFrame.constFind(uid);
    // A uid without a frame gives no value, which keeps it apart from a stamp of 0.
    if (found == m_mapLastFrame.constEnd())
        return std::nullopt;
    return *found;
}

void LastFrameMap::Erase(qint64 uid)
{
    QMutexLocker lock(&m_mutex);
    m_mapLastFrame.remove(uid);
}

void LastFrameMap::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_mapLastFrame.clear();
}

qint64 LastFrameMap::Now() const
{
    QMutexLocker lock(&m_mutex);
    return m_fnNow();
}

void LastFrameMap::SetClock(std::function<qint64()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_fnNow = std::move(clock);
}
