#pragma once

#include "platform/RtcVideoFrameObserver.h"

#include <QMap>
#include <QMutex>

#include <functional>
#include <optional>

// Lets the Player notice a remote camera that froze without the channel
// saying so. Seconds are precise enough for that watchdog. Writers are the
// engine's video threads and the reader is the GUI thread, hence the lock
// around every access.
class LastFrameMap : public RtcVideoFrameObserver
{
public:
    LastFrameMap();

    // Engine threads: stamps `uid` with the clock's time.
    void OnRenderVideoFrame(qint64 uid, const QImage& frame) override;

    std::optional<qint64> LastFrame(qint64 uid) const;
    void Erase(qint64 uid);
    void Clear();
    qint64 Now() const;
    // Seconds since 1970 by default; tests set their own clock (before any
    // frame arrives).
    void SetClock(std::function<qint64()> clock);

private:
    mutable QMutex m_mutex;
    QMap<qint64, qint64> m_mapLastFrame;
    std::function<qint64()> m_fnNow;
};
