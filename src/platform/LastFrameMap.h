#pragma once

#include "platform/RtcVideoFrameObserver.h"

#include <QMap>
#include <QMutex>

#include <functional>
#include <optional>

// The time, in whole seconds, of the last remote video frame rendered for
// each participant. The engine stamps it on its video threads while the
// Player's frame watchdog reads and prunes it on the GUI thread: every
// access is under one lock.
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
