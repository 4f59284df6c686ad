#pragma once

#include "platform/VideoFrameSink.h"

#include <QSize>

#include <memory>

// The engine's channel profiles and client roles; the numbers are what the
// engine takes.
enum RtcChannelProfile
{
    RtcProfileCommunication = 0,
    RtcProfileLiveBroadcasting = 1,
};

enum RtcClientRole
{
    RtcRoleBroadcaster = 1,
    RtcRoleAudience = 2,
};

// What a shared window's encoder keeps when the bandwidth is short.
enum RtcContentHint
{
    RtcContentHintNone = 0,
    RtcContentHintMotion = 1, // every frame, the detail coarser
    RtcContentHintDetails = 2, // sharp, frames dropped
};

// Error reports an engine makes through OnEngineError() that callers act on.
enum RtcEngineError
{
    // The media server refused the channel key: wrong, expired, or for
    // another channel. The engine waits for a new key (RenewToken()).
    RtcErrInvalidToken = 110,
    // The connection to the media server was lost, or could not be made:
    // nothing is sent or received until the engine has joined again, which
    // it tries by itself and reports as a join.
    RtcErrConnectionLost = 112,
};

// What the engine encodes the local video into. A bitrate of 0 leaves it to
// the engine.
struct RtcVideoEncoderConfig
{
    QSize dimensions { 360, 360 };
    int frameRate = 24;
    int degradationPreference = 0;
    int bitrate = 0;
};

// Where the engine shows one participant's video. A canvas without a view
// unbinds.
struct RtcVideoCanvas
{
    qint64 uid = 0;
    std::shared_ptr<VideoFrameSink> view;
    int renderMode = 1; // 1: the picture fills the view, cut to fit
};

// One participant in a volume report.
struct RtcAudioVolume
{
    qint64 uid = 0; // 0: the own microphone
    int volume = 0; // 0 (silence) to 255
    bool voice = false; // own microphone only: a voice is heard in it
};

// How a shared window is sent. Zero dimensions and bitrate leave them to the
// engine.
struct RtcScreenCaptureParams
{
    int bitrate = 0;
    QSize dimensions { 0, 0 };
    int frameRate = 15;
};
