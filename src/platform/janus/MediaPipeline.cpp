#include "platform/janus/MediaPipeline.h"

#include "platform/janus/SampleImage.h"

#include <QDebug>

MediaPipeline::MediaPipeline(const Format& format, std::function<void(const QImage&)> preview)
    : m_fnPreview(std::move(preview))
    , m_pPipeline(gst_pipeline_new("nvclass-media"))
    , m_strVideoCaps(QStringLiteral(
          "capsfilter caps=video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                         .arg(format.size.width())
                         .arg(format.size.height())
                         .arg(format.frameRate))
{
    m_pRawTee = Add("tee");
    GstElement* previewChain = Build(QStringLiteral(
        "queue max-size-buffers=2 leaky=downstream ! videoconvert ! video/x-raw,format=BGRx ! "
        "appsink name=preview sync=false max-buffers=1 drop=true emit-signals=true"));
    m_pVideoValve = Add("valve");
    // A subscriber that joins asks for a key frame, and gets one at once;
    // frequent regular key frames measurably delayed those asked for (a
    // late joiner waited about a second more), so they are rare.
    GstElement* videoEncoder
        = Build(QStringLiteral("queue ! vp8enc deadline=1 cpu-used=4 target-bitrate=%1 "
                               "keyframe-max-dist=%2 ! rtpvp8pay pt=96")
                    .arg(format.videoBitrate)
                    .arg(format.frameRate * 10));
    m_pVideoTee = Add("tee");
    m_pAudioValve = Add("valve");
    GstElement* audioEncoder = Build(
        QStringLiteral("queue ! opusenc bitrate=%1 ! rtpopuspay pt=97").arg(format.audioBitrate));
    m_pAudioTee = Add("tee");
    gst_element_link(m_pRawTee, previewChain);
    gst_element_link_many(m_pRawTee, m_pVideoValve, videoEncoder, m_pVideoTee, nullptr);
    gst_element_link_many(m_pAudioValve, audioEncoder, m_pAudioTee, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(previewChain), "preview");
    g_signal_connect(sink, "new-sample", G_CALLBACK(&MediaPipeline::OnPreviewSample), this);
    gst_object_unref(sink);
}

MediaPipeline::~MediaPipeline()
{
    gst_element_set_state(m_pPipeline, GST_STATE_NULL);
    gst_object_unref(m_pPipeline);
}

GstElement* MediaPipeline::Build(const QString& description)
{
    GError* error = nullptr;
    GstElement* element
        = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!element) {
        qWarning() << "Media engine: cannot build" << description << (error ? error->message : "");
        g_clear_error(&error);
        return nullptr;
    }
    gst_bin_add(GST_BIN(m_pPipeline), element);
    return element;
}

GstElement* MediaPipeline::Add(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "allow-not-linked"))
        g_object_set(element, "allow-not-linked", TRUE, nullptr);
    gst_bin_add(GST_BIN(m_pPipeline), element);
    return element;
}

bool MediaPipeline::SetVideoSource(const QString& description)
{
    return ReplaceSource(&m_pVideoSource,
        description + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! ")
            + m_strVideoCaps,
        m_pRawTee);
}

bool MediaPipeline::SetAudioSource(const QString& description)
{
    return ReplaceSource(&m_pAudioSource,
        description
            + QStringLiteral(" ! audioconvert ! audioresample ! capsfilter "
                             "caps=audio/x-raw,rate=48000,channels=1"),
        m_pAudioValve);
}

// The old source stops before the new one is linked, so the elements behind
// never see two streams.
bool MediaPipeline::ReplaceSource(GstElement** source, const QString& description, GstElement* next)
{
    GstElement* replacement = Build(description);
    if (!replacement)
        return false;
    if (*source) {
        gst_element_unlink(*source, next);
        gst_element_set_state(*source, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pPipeline), *source);
    }
    *source = replacement;
    gst_element_link(replacement, next);
    gst_element_sync_state_with_parent(replacement);
    return true;
}

bool MediaPipeline::Start()
{
    return gst_element_set_state(m_pPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void MediaPipeline::SendVideo(bool on)
{
    g_object_set(m_pVideoValve, "drop", !on, nullptr);
}

void MediaPipeline::SendAudio(bool on)
{
    g_object_set(m_pAudioValve, "drop", !on, nullptr);
}

GstFlowReturn MediaPipeline::OnPreviewSample(GstElement* sink, gpointer self)
{
    const QImage frame = SampleImage(sink);
    if (!frame.isNull())
        static_cast<MediaPipeline*>(self)->m_fnPreview(frame);
    return GST_FLOW_OK;
}
