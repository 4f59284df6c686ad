#pragma once

#include "platform/janus/LevelMeter.h"
#include "platform/janus/LossRecovery.h"
#include "platform/janus/NetworkTrial.h"
#include "platform/janus/SinkTimeline.h"
#include "platform/janus/SoundWatch.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>

class VoiceProcessing;

// One WebRTC connection to the media server, a webrtcbin in a bin of its own
// inside the client's one pipeline. A sending link takes the encoded
// streams from tees behind leaky queues (a stalled connection never blocks
// the shared encoders) and offers them; a receiving link answers the
// server's offer and decodes what arrives; sound that stops being heard
// while its packets arrive is decoded anew (SoundWatch). Its own
// description and candidates are signalled on the thread that owns the
// link; decoded frames go to the frame function on streaming threads.
class WebRtcLink : public QObject
{
    Q_OBJECT

public:
    // `iceAddress`, when given, is the only local address ICE uses.
    WebRtcLink(GstElement* pipeline, const QString& iceAddress, QObject* parent = nullptr);
    // Plays a lossy, distant network inside the link (NetworkTrial), to
    // try it under loss. Before Send() or Receive().
    void TryNetwork(const NetworkTrial::Conditions& conditions);
    // Takes the link out of the running pipeline.
    ~WebRtcLink() override;

    // Sending: each tee's stream leaves through this link, sent only. The
    // offer follows once the streams are negotiable.
    void Send(const QList<GstElement*>& tees);
    // Rate of the sound a receiving link decodes.
    static constexpr int kSoundRate = 48000;
    // Receiving: `frame` gets each decoded picture; sound plays through an
    // element made from `audioSink` (a launch description), and `sound` gets
    // each piece of it (16-bit mono samples at kSoundRate, valid during the
    // call). What is played is told to the echo canceller of `voice`, if
    // any, which outlives the link.
    void Receive(std::function<void(const QImage&)> frame,
        std::function<void(const char*, int)> sound, const QString& audioSink,
        VoiceProcessing* voice = nullptr);
    void AcceptOffer(const QString& sdp);
    void AcceptAnswer(const QString& sdp);
    // A candidate the far side trickles (the media server puts its own in
    // its description).
    void AcceptCandidate(int mlineIndex, const QString& candidate);
    // Whether the far side's description was taken: what the far side
    // reports of a connection before is of another.
    bool Described() const { return m_bDescribed; }

    // Loudness of the sound received.
    LevelMeter& Audio() { return m_audio; }
    quint64 AudioBuffers() const { return m_dwAudioBuffers.load(); }

signals:
    void LocalDescription(const QString& type, const QString& sdp);
    void LocalCandidate(int mlineIndex, const QString& candidate);

private:
    static void OnNegotiationNeeded(GstElement* webrtc, gpointer self);
    static void OnIceCandidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer self);
    static void OnIncomingPad(GstElement* webrtc, GstPad* pad, gpointer self);
    static void OnDecodedPad(GstElement* decoder, GstPad* pad, gpointer self);
    static GstFlowReturn OnVideoSample(GstElement* sink, gpointer self);
    static GstPadProbeReturn OnAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    void LimitIce(const QString& address);
    void CreateDescription(bool offer);
    void SetRemote(int type, const QString& sdp, bool answerAfter);
    // A decoder for a stream received on `pad`, webrtcbin's.
    void LinkDecoder(GstPad* pad);
    void LinkVideo(GstPad* pad);
    void LinkAudio(GstPad* pad);
    void CheckSound();
    // Puts a new decoder and player in place of the sound's.
    void RestartSound();
    static GstPadProbeReturn OnSoundIdle(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Remove(const QList<GstElement*>& elements);
    // Links a new output of the running `tee` to `input`; the output, owned.
    static GstPad* JoinTee(GstElement* tee, GstPad* input);
    // Adds the elements of `description` to the bin and feeds `pad` into it.
    GstElement* AddChain(const QString& description, GstPad* pad);
    void Post(std::function<void(WebRtcLink*)> work);

    GstElement* m_pPipeline;
    bool m_bDescribed = false;
    GstElement* m_pBin;
    GstElement* m_pWebRtc;
    QList<GstPad*> m_lstTeePads; // requested from the tees, released at the end
    std::function<void(const QImage&)> m_fnFrame;
    std::function<void(const char*, int)> m_fnSound;
    QString m_strAudioSink;
    VoiceProcessing* m_pVoice = nullptr; // told what is played
    LevelMeter m_audio;
    std::atomic<quint64> m_dwAudioBuffers { 0 };
    LossRecovery m_recovery;
    // The sound received, set up on streaming threads; its sink, owned.
    QMutex m_soundLock;
    GstPad* m_pSoundPad = nullptr; // webrtcbin's, owned
    GstElement* m_pSoundDecoder = nullptr;
    GstElement* m_pSoundChain = nullptr;
    GstElement* m_pSoundSink = nullptr;
    SinkTimeline m_heard; // where its sink plays what it is given
    SoundWatch m_soundWatch;
    QTimer m_soundCheck;
    std::unique_ptr<NetworkTrial> m_pTrial; // while the network is tried
};
