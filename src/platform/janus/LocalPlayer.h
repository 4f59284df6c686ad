#pragma once

#include "platform/janus/VoiceProcessing.h"

#include <QString>

#include <gst/gst.h>

// A sound of the pipeline played here, on a branch of the tee that carries
// it, and told to the echo canceller as it is played: what the speakers
// play comes back through the microphone. A player that falls behind
// loses sound rather than holding up the tee's other branches. Built and
// driven from the pipeline's thread; the pipeline takes a branch still
// playing along when it ends.
class LocalPlayer
{
public:
    LocalPlayer(GstElement* pipeline, VoiceProcessing* voice);
    ~LocalPlayer();
    LocalPlayer(const LocalPlayer&) = delete;
    LocalPlayer& operator=(const LocalPlayer&) = delete;

    // Plays what `tee` carries into an element made from `sink` (a launch
    // description); an empty one stops that. Nothing changes while it
    // plays.
    void Play(GstElement* tee, const QString& sink);

private:
    static GstPadProbeReturn OnPlayed(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Stop();

    GstElement* m_pPipeline;
    VoiceProcessing* m_pVoice;
    GstElement* m_pTee = nullptr; // while playing
    GstPad* m_pTeePad = nullptr; // its branch's, owned
    GstElement* m_pBranch = nullptr;
};
