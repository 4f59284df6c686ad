#pragma once

#include "platform/janus/ClockFollower.h"
#include "platform/janus/LevelMeter.h"
#include "platform/janus/LocalPlayer.h"
#include "platform/janus/VoiceProcessing.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>

// The client's one GStreamer pipeline and its own media: the camera (or a
// test pattern) encoded to VP8 and the microphone (or silence), its echo
// cancelled (VoiceProcessing), mixed with an accompaniment, encoded to
// Opus, each ending in a tee from which every sending connection takes its
// copy, and the raw camera picture (or the shared window's) for the own
// preview. Valves stop a stream (the picture before its encoder, the sound
// behind it); the microphone's loudness is measured as it is sent, before
// it is mixed. Sources can be swapped while it runs. Built and driven from
// one thread; `preview` and the accompaniment's `pull` are called on
// streaming threads.
class MediaPipeline
{
public:
    struct Format
    {
        QSize size { 360, 360 };
        int frameRate = 24;
        int videoBitrate = 600000;
        int audioBitrate = 32000;
        bool preferMotion = false; // a shared window's: see PreferShareMotion()
    };

    // A sound played into the sent sound: `pull` fills a piece of 16-bit
    // interleaved samples at the rate and channels given, and answers how
    // many bytes it filled; the rest of the piece stays silent. The pipeline
    // asks at the pace of its clock.
    struct Accompaniment
    {
        int sampleRate = 44100;
        int channels = 2;
        std::function<qint64(char* samples, qint64 bytes)> pull;
    };

    MediaPipeline(const Format& format, std::function<void(const QImage&)> preview,
        const Accompaniment& accompaniment);
    ~MediaPipeline();
    MediaPipeline(const MediaPipeline&) = delete;
    MediaPipeline& operator=(const MediaPipeline&) = delete;

    // Launch descriptions of the sources, e.g. "videotestsrc is-live=true";
    // false when one cannot be built.
    bool SetVideoSource(const QString& description);
    bool SetAudioSource(const QString& description);
    bool Start();

    void SendVideo(bool on);
    void SendAudio(bool on);
    // What goes into the sound that is sent.
    void MixMicrophone(bool on);
    void MixAccompaniment(bool on);
    // Plays the accompaniment here too, into an element made from `sink`
    // (a launch description); an empty one stops that. Nothing changes
    // while it plays.
    void HearAccompaniment(const QString& sink);
    // The own picture (the shared window's while one is shared) is
    // converted for `preview` only while shown.
    void ShowPreview(bool on);

    // The microphone's loudness, whether it is sent or not.
    LevelMeter& Microphone() { return m_microphone; }
    // Where what this client plays is told to the echo canceller: each
    // sound received tells it.
    VoiceProcessing* Voice() { return m_pVoice.get(); }

    // Window sharing's own streams beside the camera's: the picture of
    // `windowSource` (a launch description) in `format.size`, or, when that
    // is empty, within 1280 x 720 in the window's own shape; and a sound,
    // silent until SetShareSound(), not sent until SendShareSound(). False
    // when the window cannot be captured.
    bool StartShare(const QString& windowSource, const Format& format);
    // What the shared sound is taken from (a launch description), in place
    // of the one before; empty for silence. Where `player` names a sink (a
    // launch description), what is taken is played here too, as the
    // accompaniment is. False when it cannot be taken.
    bool SetShareSound(const QString& source, const QString& player = QString());
    // What the window's encoder keeps when the bandwidth is short: the
    // motion (every frame, coarser) or the detail (sharp, frames dropped).
    void PreferShareMotion(bool motion);
    void StopShare();
    bool Sharing() const { return m_pShareVideoTee != nullptr; }
    void SendShareSound(bool on);
    GstElement* ShareVideoTee() const { return m_pShareVideoTee; }
    GstElement* ShareAudioTee() const { return m_pShareAudioTee; }

    GstElement* Pipeline() const { return m_pPipeline; }
    GstElement* VideoTee() const { return m_pVideoTee; }
    GstElement* AudioTee() const { return m_pAudioTee; }

private:
    static GstFlowReturn OnPreviewSample(GstElement* sink, gpointer self);
    static GstPadProbeReturn OnAccompanimentBuffer(
        GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    static void LogProblem(GstMessage* message);
    void UseSystemClock();
    GstElement* Build(const QString& description);
    GstElement* Add(const char* factory, const char* name = nullptr);
    // `prepare`, if any, sets the new source up before it starts.
    bool ReplaceSource(GstElement** source, const QString& description, GstElement* next,
        void (*prepare)(GstElement*) = nullptr);
    void Remove(GstElement* element);
    // False when one of `elements` (in stream order) does not start.
    static bool StartAll(const QList<GstElement*>& elements);
    GstElement* AddValve();
    QList<GstElement*> AddPreview(GstElement* from);
    void ApplyPreview();
    QList<GstElement*> AddAudioEncoder(const Format& format);
    // The shared sound: silence mixed with what SetShareSound() takes; the
    // elements in stream order, the mixer first.
    QList<GstElement*> AddShareSound();
    bool TakeShareSound(const QString& source, const QString& player);
    void BuildSound(const Format& format, const Accompaniment& accompaniment);
    GstElement* AddAccompaniment(const Accompaniment& accompaniment);
    // Links `from` into a new input of `mixer`; the input, owned.
    static GstPad* MixerInput(GstElement* from, GstElement* mixer);

    std::function<void(const QImage&)> m_fnPreview;
    GstElement* m_pPipeline;
    GstElement* m_pVideoSource = nullptr;
    GstElement* m_pAudioSource = nullptr;
    GstElement* m_pRawTee = nullptr; // raw camera pictures
    GstElement* m_pPreviewValve = nullptr; // of the camera's picture
    bool m_bPreview = false;
    GstElement* m_pVideoValve = nullptr;
    GstElement* m_pMicrophoneLevel = nullptr;
    GstPad* m_pMicrophoneInput = nullptr; // of the mixer
    std::function<qint64(char*, qint64)> m_fnAccompaniment;
    GstElement* m_pAccompanimentTee = nullptr;
    GstPad* m_pAccompanimentInput = nullptr; // of the mixer
    GstElement* m_pAudioValve = nullptr;
    GstElement* m_pVideoTee = nullptr; // VP8 in RTP
    GstElement* m_pAudioTee = nullptr; // Opus in RTP
    QString m_strVideoCaps;
    std::unique_ptr<VoiceProcessing> m_pVoice;
    LocalPlayer m_accompanimentPlayer;
    LevelMeter m_microphone;
    ClockFollower m_microphoneClock;
    // While a window is shared:
    QList<GstElement*> m_lstShare; // its elements, sources first
    GstElement* m_pShareVideoTee = nullptr;
    GstElement* m_pShareEncoder = nullptr;
    GstElement* m_pSharePreviewValve = nullptr;
    GstElement* m_pShareSoundMixer = nullptr;
    // What is taken, if anything: the source, the tee whose other branch
    // plays it here, and the way to the mixer.
    QList<GstElement*> m_lstShareSoundTaken;
    GstElement* m_pShareSoundTee = nullptr;
    LocalPlayer m_sharePlayer;
    GstPad* m_pShareSoundInput = nullptr; // of the mixer, owned
    GstElement* m_pShareSoundValve = nullptr;
    GstElement* m_pShareAudioTee = nullptr;
};
