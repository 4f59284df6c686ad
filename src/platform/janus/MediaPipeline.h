#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <gst/gst.h>

#include <functional>

// The client's one GStreamer pipeline and its own media: the camera (or a
// test pattern) encoded to VP8 and the microphone (or silence) encoded to
// Opus, each ending in a tee from which every sending connection takes its
// copy, and the raw camera picture for the own preview. Valves stop a
// stream before its encoder. Sources can be swapped while it runs. Built
// and driven from one thread; `preview` is called on a streaming thread.
class MediaPipeline
{
public:
    struct Format
    {
        QSize size { 360, 360 };
        int frameRate = 24;
        int videoBitrate = 600000;
        int audioBitrate = 32000;
    };

    MediaPipeline(const Format& format, std::function<void(const QImage&)> preview);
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

    GstElement* Pipeline() const { return m_pPipeline; }
    GstElement* VideoTee() const { return m_pVideoTee; }
    GstElement* AudioTee() const { return m_pAudioTee; }

private:
    static GstFlowReturn OnPreviewSample(GstElement* sink, gpointer self);
    GstElement* Build(const QString& description);
    GstElement* Add(const char* factory);
    bool ReplaceSource(GstElement** source, const QString& description, GstElement* next);

    std::function<void(const QImage&)> m_fnPreview;
    GstElement* m_pPipeline;
    GstElement* m_pVideoSource = nullptr;
    GstElement* m_pAudioSource = nullptr;
    GstElement* m_pRawTee = nullptr; // raw camera pictures
    GstElement* m_pVideoValve = nullptr;
    GstElement* m_pAudioValve = nullptr;
    GstElement* m_pVideoTee = nullptr; // VP8 in RTP
    GstElement* m_pAudioTee = nullptr; // Opus in RTP
    QString m_strVideoCaps;
};
