/*
 * Turns engine callbacks into short text lines, appended in the order the calls arrive, so that a
 * test can check what was reported by comparing strings. Each recorded callback drops its last
 * argument when that is only a plain int, and Has() searches the same list that the callbacks
 * fill.
 */
#pragma once

#include "platform/RtcEngineEvents.h"

#include <QSize>
#include <QStringList>

namespace nvclass::test {

// An engine's receiver: the reports as text, in order.
class EngineReports : public RtcEngineEvents
{
public:
    QStringList lines;
    void OnJoinChannelSuccess(const QString& channel, qint64 uid, int) override
    {
        lines << QStringLiteral("joined %1 %2").arg(channel).arg(uid);
    }
    void OnRemoteUserJoined(qint64 uid, int) override
    {
        lines << QStringLiteral("peer %1").arg(uid);
    }
    void OnRemoteUserOffline(qint64 uid, int) override
    {
        lines << QStringLiteral("offline %1").arg(uid);
    }
    void OnFirstLocalVideoFrame(const QSize&, int) override
    {
        lines << QStringLiteral("own frame");
    }
    void OnFirstRemoteVideoDecoded(qint64 uid, const QSize& size, int) override
    {
        // Peer 7 with a 640 by 360 picture gives "first frame 7 640x360".
        lines
            << QStringLiteral("first frame %1 %2x%3").arg(uid).arg(size.width()).arg(size.height());
    }
    void OnEngineError(int code) override { lines << QStringLiteral("error %1").arg(code); }
    void OnEngineWarning(int code) override { lines << QStringLiteral("warning %1").arg(code); }
    void OnRemoteVideoEnabled(bool enabled, qint64 uid) override
    {
        lines << QStringLiteral("video %1 %2").arg(uid).arg(enabled ? "on" : "off");
    }
    void OnRemoteVideoMuted(bool muted, qint64 uid) override
    {
        // The flag is written as a number, so muting peer 7 gives "muted 7 1", unlike the "on" and
        // "off" above.
        lines << QStringLiteral("muted %1 %2").arg(uid).arg(muted);
    }
    // Volume reports come every interval, whatever happens: not recorded.
    void OnAudioVolumeIndication(const QList<RtcAudioVolume>&, int) override { }
    // Matches a whole line, not a part: "peer 7" is not found in "peer 70".
    bool Has(const QString& line) const { return lines.contains(line); }
};

} // namespace nvclass::test
