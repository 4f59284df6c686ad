/*
 * Drives one engine as a lesson participant and keeps what the engine reports in public fields
 * that a test can poll. Join() creates the engine with this object as its event receiver, so the
 * callbacks below fill the fields from then on. Pictures take another path: a sink per remote
 * participant, made on first request, which Frames() and LastFrame() read.
 */
#include "MediaClient.h"

MediaClient::MediaClient(qint64 ownUid, bool sounding)
    : uid(ownUid)
{
    engine.SetOptions(Defaults(sounding));
}

JanusRtcEngine::Options MediaClient::Defaults(bool sounding)
{
    JanusRtcEngine::Options options;
    options.iceAddress = QStringLiteral("127.0.0.1");
    options.videoSource = QStringLiteral("videotestsrc is-live=true pattern=ball");
    options.audioSource = sounding
        ? QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5")
        : QStringLiteral("audiotestsrc is-live=true wave=silence");
    options.audioSink = QStringLiteral("fakesink sync=true");
    return options;
}

bool MediaClient::Join(const QString& appId, const QString& key, const QString& room, bool audience)
{
    if (engine.Create(appId, this) != 0)
        return false;
    if (audience) {
        // Profile and role are set between Create() and JoinChannel(), so the join already happens
        // as audience.
        engine.SetChannelProfile(RtcProfileLiveBroadcasting);
        engine.SetClientRole(RtcRoleAudience);
    }
    engine.EnableVideo();
    engine.EnableLocalVideo(true);
    engine.MuteLocalAudioStream(false);
    return engine.JoinChannel(key, room, uid) == 0;
}

void MediaClient::OnRemoteUserOffline(qint64 other, int)
{
    // `remote` holds who is present now, while `offline` keeps each departure: who leaves twice is
    // listed twice.
    remote.remove(other);
    offline.append(other);
}

void MediaClient::OnFirstRemoteVideoDecoded(qint64 other, const QSize& size, int elapsedMs)
{
    firstFrames.insert(other, size);
    firstFrameMs.insert(other, elapsedMs);
}

std::shared_ptr<VideoFrameSink> MediaClient::View(qint64 other)
{
    // The first Frames() or LastFrame() call for a participant is what attaches its view; later
    // calls reuse the same sink, so its count goes on.
    if (!m_views.contains(other)) {
        m_views.insert(other, std::make_shared<VideoFrameSink>());
        engine.SetupRemoteVideo({ other, m_views.value(other) });
    }
    return m_views.value(other);
}

quint64 MediaClient::Frames(qint64 other)
{
    return View(other)->FrameCount();
}

QImage MediaClient::LastFrame(qint64 other)
{
    return View(other)->TakeFrame();
}

// The own report names the own microphone alone, as uid 0.
void MediaClient::OnAudioVolumeIndication(const QList<RtcAudioVolume>& speakers, int)
{
    // Every other report counts as remote, an empty one too: it raises remoteReports but no entry
    // of heardReports.
    if (speakers.size() == 1 && speakers.first().uid == 0) {
        ownVolume = speakers.first();
        ++ownReports;
        return;
    }
    ++remoteReports;
    for (const RtcAudioVolume& speaker : speakers) {
        ++heardReports[speaker.uid];
        heardVolume[speaker.uid] = speaker.volume;
    }
}
