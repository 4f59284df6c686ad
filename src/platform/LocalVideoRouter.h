#pragma once

#include "platform/VideoFrameSink.h"

#include <QMap>
#include <QMutex>
#include <QSet>

#include <memory>

class RtcVideoFrameObserver;

// Where an engine's frames go: the own preview, each participant's
// view, and the frame observer. The GUI thread binds views while the
// engine's video thread delivers frames, so everything is under one lock.
class LocalVideoRouter
{
public:
    void SetLocalView(const std::shared_ptr<VideoFrameSink>& view);
    // A null view unbinds the participant.
    void SetRemoteView(qint64 uid, const std::shared_ptr<VideoFrameSink>& view);
    void SetObserver(RtcVideoFrameObserver* observer);
    // A muted participant's frames are dropped.
    void SetMuted(qint64 uid, bool mute);
    // A participant left: its next frame counts as its first again.
    void ForgetParticipant(qint64 uid);
    // Everything of a channel goes.
    void Clear();

    // The views bound; null where none is.
    std::shared_ptr<VideoFrameSink> LocalView() const;
    std::shared_ptr<VideoFrameSink> RemoteView(qint64 uid) const;

    // Video thread. Each returns true for the first frame shown (own) or
    // taken (a participant's) since the channel was joined.
    bool DeliverLocal(const QImage& frame);
    bool DeliverRemote(qint64 uid, const QImage& frame);

private:
    mutable QMutex m_mutex;
    std::shared_ptr<VideoFrameSink> m_pLocalView;
    QMap<qint64, std::shared_ptr<VideoFrameSink>> m_mapRemoteViews;
    RtcVideoFrameObserver* m_pObserver = nullptr;
    QSet<qint64> m_setMuted;
    QSet<qint64> m_setSeen;
    bool m_bLocalSeen = false;
};
