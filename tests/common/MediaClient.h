#pragma once

#include "platform/RtcEngineEvents.h"
#include "platform/VideoFrameSink.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <memory>

// One participant on the networked engine as tests and benchmarks drive it:
// a moving test picture and a tone (or silence) on loopback, sound into a
// fake sink, a view per other participant, and what the engine reported.
class MediaClient : public RtcEngineEvents
{
public:
    explicit MediaClient(qint64 uid, bool sounding = true);
    // What the constructor gives the engine: a moving test picture, a tone
    // or silence, sound into a fake sink, everything on loopback.
    static JanusRtcEngine::Options Defaults(bool sounding);

    // Creates the engine and joins; false when the engine refused at once.
    // An audience of a live lesson only watches.
    bool Join(const QString& appId, const QString& key, const QString& room, bool audience = false);
    quint64 Frames(qint64 other);
    // The latest picture of `other`; null before the first.
    QImage LastFrame(qint64 other);

    void OnJoinChannelSuccess(const QString&, qint64, int) override { ++joined; }
    void OnRemoteUserJoined(qint64 uid, int) override { remote.insert(uid); }
    void OnRemoteUserOffline(qint64 uid, int) override;
    void OnFirstLocalVideoFrame(const QSize&, int) override { }
    void OnFirstRemoteVideoDecoded(qint64 uid, const QSize& size, int elapsedMs) override;
    void OnEngineError(int code) override { errors.append(code); }
    void OnEngineWarning(int) override { }
    void OnRemoteVideoEnabled(bool, qint64) override { }
    void OnRemoteVideoMuted(bool, qint64) override { }
    void OnAudioVolumeIndication(const QList<RtcAudioVolume>& speakers, int totalVolume) override;

    const qint64 uid;
    JanusRtcEngine engine;
    int joined = 0;
    QSet<qint64> remote;
    QList<qint64> offline;
    QMap<qint64, QSize> firstFrames;
    QMap<qint64, int> firstFrameMs; // from the own join
    QList<int> errors;
    // Volume reports: the own microphone's last, how many there were of the
    // others, how many named each participant and its last volume there.
    RtcAudioVolume ownVolume;
    int ownReports = 0;
    int remoteReports = 0;
    QMap<qint64, int> heardReports;
    QMap<qint64, int> heardVolume;

private:
    std::shared_ptr<VideoFrameSink> View(qint64 other);

    QMap<qint64, std::shared_ptr<VideoFrameSink>> m_views;
};
