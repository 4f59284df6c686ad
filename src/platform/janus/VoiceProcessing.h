#pragma once

#include "platform/janus/EchoDrift.h"
#include "platform/janus/EchoLag.h"
#include "platform/janus/SinkTimeline.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

#include <gst/gst.h>

#include <atomic>
#include <limits>
#include <optional>

// What every real-time client does to its microphone before sending it: the
// echo of what it plays is cancelled, noise suppressed and the level evened
// out (GStreamer's webrtcdsp, twice: the canceller, then the suppressor and
// the level control on what it leaves). The canceller compares the
// microphone with what was played: each sound played here tells Played()
// what it plays, and before each piece of the microphone is processed, the
// canceller's probe is handed as much of what was heard meanwhile, mixed, a
// little ahead of the piece. So the two go on in step whatever the sinks and the sound
// server hold. The delay the room and the sound server add is found here
// (EchoLag): the canceller reaches only some 40 ms behind what it is
// handed. Lives in one pipeline, built from one thread; Played() and
// Forget() on any.
class VoiceProcessing
{
public:
    explicit VoiceProcessing(GstElement* pipeline);
    ~VoiceProcessing();
    VoiceProcessing(const VoiceProcessing&) = delete;
    VoiceProcessing& operator=(const VoiceProcessing&) = delete;

    // False (and logged once) where the processing elements are missing:
    // the microphone is then sent as it is.
    static bool Available();

    // The element the microphone's sound passes through: 16-bit mono at
    // kRate in, the same out, in pieces of 10 ms.
    GstElement* Microphone() const { return m_pProcessor; }
    static constexpr int kRate = 48000;
    // From now on each piece of the microphone is preceded by what was
    // heard meanwhile, in step with the piece's samples as its device
    // counted and stamped them.
    void FollowMicrophone();

    // A piece of 16-bit mono sound at kRate that `sound` (any key) plays,
    // as it passes `pad` on its way to the sink, which plays it at the
    // pipeline's latency after its running time, or after where `sink`
    // places it when given.
    void Played(const void* sound, GstPad* pad, GstBuffer* piece, SinkTimeline* sink = nullptr);
    // `sound` plays no more.
    void Forget(const void* sound);

private:
    struct Piece
    {
        GstClockTime time = 0; // running time of its first sample
        QByteArray samples;
    };

    static GstPadProbeReturn OnCancellerStart(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnMicrophone(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnLatency(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    // The running time the microphone's piece was taken at: its device's
    // own count of samples, set against the pipeline's clock at the
    // stream's first piece and now and then again; -1 where it has none.
    qint64 MicrophoneTime(GstPad* pad, GstBuffer* microphone);
    void Recount(qint64 now);
    void BuildProbe(GstElement* pipeline, const char* probeName);
    static GstElement* MakeCanceller(const QByteArray& probe);
    static GstElement* MakeSuppressor();
    // Hands the probe what was heard over the length of the microphone's
    // piece `microphone`, from where the last hand-over ended, or afresh
    // from the piece's `time` (running time).
    void HandOver(qint64 time, GstBuffer* microphone);
    // Moves the hand-over to where the echo of what was heard lies in the
    // microphone, once that is clear.
    void FollowEcho(const QByteArray& heard, GstBuffer* microphone);
    // Tells the canceller that the echo comes `later` ns later than it was
    // told: what it is handed from now on is taken as much earlier.
    void Move(qint64 later);
    // Moves the hand-over over a piece of `frames` samples as far as the
    // echo is found to drift meanwhile.
    void Draw(qint64 frames);
    // `next` (running time) as where the hand-over goes on, or the nearest
    // place within the second before the end of the newest sound played.
    qint64 WithinPlayed(qint64 next);
    // What the sounds played over `frames` samples from `from` (running
    // time), mixed; drops what lies before. `playing` tells whether any
    // sound played there, silence too.
    QByteArray Mix(GstClockTime from, qint64 frames, bool* playing);

    GstElement* m_pProcessor = nullptr;
    GstElement* m_pCanceller = nullptr; // in m_pProcessor, while processing
    GstElement* m_pProbe = nullptr; // the canceller's probe, while processing
    GstPad* m_pProbeInput = nullptr; // its sink pad, fed by HandOver()
    bool m_bProbeStarted = false;
    qint64 m_llSilentLeft = 0; // frames of the microphone still to silence, for the canceller's start
    // The microphone's count against the clock.
    struct Count
    {
        // What to add to the stamps for the running time, once the
        // stream's first piece has set it.
        std::optional<qint64> toClock;
        qint64 windowStart = 0;
        // How far the count ran ahead of the clock at the piece that came
        // soonest since the window started.
        qint64 soonest = std::numeric_limits<qint64>::min();
        bool heard = false; // anything but silence played since the window started
        bool playing = false; // any sound played since then, silence too
    };
    Count m_count;
    std::atomic<GstClockTime> m_dwLatency { 0 };
    GstClockTime m_dwNext = GST_CLOCK_TIME_NONE; // where the next hand-over starts
    qint64 m_llOff = 0; // ns the hand-over lay off the microphone's time at the last piece
    EchoLag m_echoLag;
    qint64 m_llBehind = 0; // ns the hand-over is made later, for the room's delay
    qint64 m_llMoved = 0; // ns the hand-over was moved in all
    EchoDrift m_echoDrift;
    double m_fDrawCarry = 0; // ns Draw() has still to move, less than one
    bool m_bPlaying = false; // any sound played over the last hand-over
    QMutex m_mutex; // guards the pieces
    QHash<const void*, QList<Piece>> m_played;
};
