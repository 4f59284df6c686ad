#pragma once

#include <QString>

class RtcEngine;

// The networked media engine lives in a library of its own (GStreamer and
// its WebRTC element with it), opened when a lesson first names a media
// server: a client that never meets one, and every client until its first
// lesson, starts without mapping them. The library is looked for next to
// the program, then where the build put it. GUI thread.
class NetworkEngineModule
{
public:
    // The engine, made on the first call; null when the library or the
    // GStreamer it needs is missing (the reason is logged once).
    static RtcEngine* Engine();
    // True for an app id that is a media server's WebSocket address, the
    // kind of app the networked engine serves.
    static bool Serves(const QString& appId);
};
