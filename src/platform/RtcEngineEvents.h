#pragma once

#include "platform/RtcEngineTypes.h"

#include <QList>
#include <QSize>
#include <QString>

// What an engine reports about its channel, to the receiver it was created
// with. Engines deliver every report on the GUI thread, in the order they
// happened, and none once they are released.
class RtcEngineEvents
{
public:
    // The own join of `channel` as `uid` succeeded; again each time the
    // engine has joined anew after the channel was lost.
    virtual void OnJoinChannelSuccess(const QString& channel, qint64 uid, int elapsedMs) = 0;
    virtual void OnRemoteUserJoined(qint64 uid, int elapsedMs) = 0;
    // `reason` 0: the participant left; 1: it was lost.
    virtual void OnRemoteUserOffline(qint64 uid, int reason) = 0;
    virtual void OnFirstLocalVideoFrame(const QSize& size, int elapsedMs) = 0;
    virtual void OnFirstRemoteVideoDecoded(qint64 uid, const QSize& size, int elapsedMs) = 0;
    virtual void OnEngineError(int code) = 0;
    virtual void OnEngineWarning(int code) = 0;
    // A participant switched its camera on or off.
    virtual void OnRemoteVideoEnabled(bool enabled, qint64 uid) = 0;
    // A participant stopped or resumed sending its video.
    virtual void OnRemoteVideoMuted(bool muted, qint64 uid) = 0;
    // At the interval asked with EnableAudioVolumeIndication(), two reports:
    // the own microphone (one entry, uid 0; silent while muted), and the
    // participants heard who are sounding (none while nobody is). The total
    // is the loudness of the report's sound together, 0 to 255.
    virtual void OnAudioVolumeIndication(const QList<RtcAudioVolume>& speakers, int totalVolume)
        = 0;

protected:
    ~RtcEngineEvents() = default;
};
