#include "platform/janus/MediaPipeline.h"

#include "platform/janus/PipelineParts.h"
#include "platform/janus/SampleImage.h"

#include <QDebug>

#include <utility>

namespace {

// A shared window is sent at most this large.
constexpr int kMaxShareWidth = 1280;
constexpr int kMaxShareHeight = 720;

// Receivers ask for a key frame when they join and whenever a loss was
// not mended by retransmission, and get one at once; the regular ones are
// for a receiver whose request was lost too.
constexpr int kKeyFrameSeconds = 2;

QString VideoEncoder(const MediaPipeline::Format& format, const QString& name = QString())
{
    return QStringLiteral("queue ! vp8enc name=%3 deadline=1 cpu-used=4 target-bitrate=%1 "
                          "keyframe-max-dist=%2 ! rtpvp8pay pt=96")
        .arg(format.videoBitrate)
        .arg(format.frameRate * kKeyFrameSeconds)
        .arg(name.isEmpty() ? QStringLiteral("encoder") : name);
}

// A shared window's text stays readable unless motion is asked for: the
// encoder then keeps every frame and lets the detail go when the bandwidth
// is short, else it keeps the detail and drops frames.
constexpr int kDetailMaxQuantizer = 40;
constexpr int kMotionMaxQuantizer = 63;
constexpr int kDetailDropFrameThreshold = 30;

void SetShareEncoderPreference(GstElement* encoder, bool motion)
{
    g_object_set(encoder, "max-quantizer", motion ? kMotionMaxQuantizer : kDetailMaxQuantizer,
        "dropframe-threshold", motion ? 0 : kDetailDropFrameThreshold, nullptr);
}

// Each sound packet also carries the one before it, coarser, for a
// receiver that lost it.
constexpr int kExpectedLossPercent = 5;

QString RawAudio(const QString& source)
{
    return source
        + QStringLiteral(" ! audioconvert ! audioresample ! capsfilter "
                         "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=%1,channels=1")
              .arg(VoiceProcessing::kRate);
}

} // namespace

MediaPipeline::MediaPipeline(const Format& format, std::function<void(const QImage&)> preview,
    const Accompaniment& accompaniment)
    : m_fnPreview(std::move(preview))
    , m_pPipeline(gst_pipeline_new("nvclass-media"))
    , m_strVideoCaps(QStringLiteral(
          "capsfilter caps=video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                         .arg(format.size.width())
                         .arg(format.size.height())
                         .arg(format.frameRate))
    , m_pVoice(std::make_unique<VoiceProcessing>(m_pPipeline))
    , m_accompanimentPlayer(m_pPipeline, m_pVoice.get())
    , m_sharePlayer(m_pPipeline, m_pVoice.get())
{
    m_pRawTee = Add("tee");
    m_pPreviewValve = AddPreview(m_pRawTee).first();
    m_pVideoValve = AddValve();
    GstElement* videoEncoder = Build(VideoEncoder(format));
    m_pVideoTee = Add("tee");
    ShowPreview(false);
    gst_element_link_many(m_pRawTee, m_pVideoValve, videoEncoder, m_pVideoTee, nullptr);
    BuildSound(format, accompaniment);
    UseSystemClock();
    GstBus* bus = gst_element_get_bus(m_pPipeline);
    gst_bus_set_sync_handler(bus, &MediaPipeline::OnBusMessage, nullptr, nullptr);
    gst_object_unref(bus);
}

// The own pictures of `from` for `preview`, converted only while the valve
// (the first element returned, the chain behind it the second) lets them
// through. While no preview is shown its sink gets no picture: it must not
// hold up the pipeline's start (async=false).
QList<GstElement*> MediaPipeline::AddPreview(GstElement* from)
{
    GstElement* valve = AddValve();
    GstElement* chain = Build(QStringLiteral(
        "queue max-size-buffers=2 leaky=downstream ! videoconvert ! video/x-raw,format=BGRx ! "
        "appsink name=preview sync=false async=false max-buffers=1 drop=true emit-signals=true"));
    gst_element_link_many(from, valve, chain, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(chain), "preview");
    g_signal_connect(sink, "new-sample", G_CALLBACK(&MediaPipeline::OnPreviewSample), this);
    gst_object_unref(sink);
    return { valve, chain };
}

// A pipeline takes its clock from its most upstream source that offers one,
// here the microphone: a sound server that delivers late or pauses a
// source would then hold up the camera's picture, which is paced by that
// clock. The system's clock paces both; the microphone's sound is kept in
// step with it by a follower (see BuildSound).
void MediaPipeline::UseSystemClock()
{
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(m_pPipeline), clock);
    gst_object_unref(clock);
}

MediaPipeline::~MediaPipeline()
{
    if (m_pShareEncoder)
        gst_object_unref(m_pShareEncoder);
    gst_element_set_state(m_pPipeline, GST_STATE_NULL);
    for (GstPad* pad : { m_pMicrophoneInput, m_pAccompanimentInput, m_pShareSoundInput }) {
        if (pad)
            gst_object_unref(pad);
    }
    gst_object_unref(m_pPipeline);
}

// The microphone, its echo cancelled, and the accompaniment meet in a mixer
// in front of the encoder. Mixing live streams, it goes on with what has
// come when one is late, so a microphone that stalls does not hold up the
// accompaniment. The accompaniment is not processed as a voice: the
// others hear it as it is. The follower keeps the microphone in step with
// the clock only once its echo is cancelled: each of its mends stretches
// the sound, and an echo stretched apart from what was played is one the
// canceller has to find again.
void MediaPipeline::BuildSound(const Format& format, const Accompaniment& accompaniment)
{
    m_pVoice->FollowMicrophone();
    m_pMicrophoneLevel = Add("level", "microphone-level");
    GstPad* processed = gst_element_get_static_pad(m_pMicrophoneLevel, "sink");
    m_microphoneClock.Attach(processed);
    gst_object_unref(processed);
    m_microphone.Attach(m_pMicrophoneLevel);
    gst_element_link(m_pVoice->Microphone(), m_pMicrophoneLevel);
    GstElement* mixer = Add("audiomixer");
    GstElement* mixed = Build(QStringLiteral(
        "capsfilter caps=audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1"));
    const QList<GstElement*> audio = AddAudioEncoder(format);
    m_pAudioValve = audio.at(1);
    m_pAudioTee = audio.last();
    gst_element_link_many(mixer, mixed, audio.first(), nullptr);
    // The mixer holds the microphone's sound back until its time comes; the
    // queue takes that wait, so that the follower sees each piece as the
    // device delivers it.
    GstElement* waiting = Add("queue");
    gst_element_link(m_pMicrophoneLevel, waiting);
    m_pMicrophoneInput = MixerInput(waiting, mixer);
    m_pAccompanimentInput = MixerInput(AddAccompaniment(accompaniment), mixer);
    MixAccompaniment(false);
}

GstPad* MediaPipeline::MixerInput(GstElement* from, GstElement* mixer)
{
    GstPad* input = gst_element_request_pad_simple(mixer, "sink_%u");
    GstPad* output = gst_element_get_static_pad(from, "src");
    gst_pad_link(output, input);
    gst_object_unref(output);
    return input;
}

// Silence at the pace of the pipeline's clock, filled with the
// accompaniment's samples as it passes; a tee takes it to the mixer and to
// whatever plays it here.
GstElement* MediaPipeline::AddAccompaniment(const Accompaniment& accompaniment)
{
    m_fnAccompaniment = accompaniment.pull;
    GstElement* source = Build(
        QStringLiteral("audiotestsrc is-live=true wave=silence samplesperbuffer=%1 ! capsfilter "
                       "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=%2,channels=%3")
            .arg(accompaniment.sampleRate / 100)
            .arg(accompaniment.sampleRate)
            .arg(accompaniment.channels));
    GstPad* samples = gst_element_get_static_pad(source, "src");
    gst_pad_add_probe(
        samples, GST_PAD_PROBE_TYPE_BUFFER, &MediaPipeline::OnAccompanimentBuffer, this, nullptr);
    gst_object_unref(samples);
    m_pAccompanimentTee = Add("tee");
    GstElement* toMixer = Build(QStringLiteral("queue ! audioconvert ! audioresample"));
    gst_element_link_many(source, m_pAccompanimentTee, toMixer, nullptr);
    return toMixer;
}

GstPadProbeReturn MediaPipeline::OnAccompanimentBuffer(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* pipeline = static_cast<MediaPipeline*>(self);
    if (!pipeline->m_fnAccompaniment)
        return GST_PAD_PROBE_OK;
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE))
        return GST_PAD_PROBE_OK;
    const qint64 filled
        = pipeline->m_fnAccompaniment(reinterpret_cast<char*>(map.data), qint64(map.size));
    gst_buffer_unmap(buffer, &map);
    // The source marks its silence as a gap, which the elements behind
    // skip without reading.
    if (filled > 0)
        GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_GAP);
    return GST_PAD_PROBE_OK;
}

void MediaPipeline::MixMicrophone(bool on)
{
    g_object_set(m_pMicrophoneInput, "mute", !on, nullptr);
}

void MediaPipeline::MixAccompaniment(bool on)
{
    g_object_set(m_pAccompanimentInput, "mute", !on, nullptr);
}

void MediaPipeline::HearAccompaniment(const QString& sink)
{
    m_accompanimentPlayer.Play(m_pAccompanimentTee, sink);
}

GstElement* MediaPipeline::Build(const QString& description)
{
    return AddPart(m_pPipeline, description);
}

GstElement* MediaPipeline::Add(const char* factory, const char* name)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "allow-not-linked"))
        g_object_set(element, "allow-not-linked", TRUE, nullptr);
    StartAllAtFirstBuffer(element);
    gst_bin_add(GST_BIN(m_pPipeline), element);
    return element;
}

// A closed valve still passes the stream's format on, so that a connection
// made while a stream is off can be negotiated.
GstElement* MediaPipeline::AddValve()
{
    GstElement* valve = Add("valve");
    gst_util_set_object_arg(G_OBJECT(valve), "drop-mode", "forward-sticky-events");
    return valve;
}

// Opus states its format only with its first frame: the sound is stopped
// behind the encoder, so that its format is known while it is off. The
// encoder, its valve, the payloader and the tee, in stream order.
QList<GstElement*> MediaPipeline::AddAudioEncoder(const Format& format)
{
    GstElement* encoder = Build(
        QStringLiteral("queue ! opusenc bitrate=%1 inband-fec=true packet-loss-percentage=%2")
            .arg(format.audioBitrate)
            .arg(kExpectedLossPercent));
    GstElement* valve = AddValve();
    GstElement* payloader = Build(QStringLiteral("rtpopuspay pt=97"));
    GstElement* tee = Add("tee");
    gst_element_link_many(encoder, valve, payloader, tee, nullptr);
    return { encoder, valve, payloader, tee };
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
    return ReplaceSource(&m_pAudioSource, RawAudio(description), m_pVoice->Microphone(),
        &ClockFollower::LeaveTimingToFollower);
}

// The old source stops (and is unlinked as it leaves) before the new one is
// linked, so the elements behind never see two streams. A new source that does not start is taken
// out again.
bool MediaPipeline::ReplaceSource(GstElement** source, const QString& description,
    GstElement* next, void (*prepare)(GstElement*))
{
    GstElement* replacement = Build(description);
    if (!replacement)
        return false;
    if (prepare)
        prepare(replacement);
    if (*source)
        Remove(*source);
    *source = replacement;
    gst_element_link(replacement, next);
    if (gst_element_sync_state_with_parent(replacement))
        return true;
    qWarning() << "Media engine: cannot start" << description;
    Remove(replacement);
    *source = nullptr;
    return false;
}

void MediaPipeline::Remove(GstElement* element)
{
    RemovePart(m_pPipeline, element);
}

bool MediaPipeline::StartShare(const QString& windowSource, const Format& format)
{
    StopShare();
    const QString size = format.size.isEmpty()
        ? QStringLiteral("width=[2,%1],height=[2,%2],pixel-aspect-ratio=1/1")
              .arg(kMaxShareWidth)
              .arg(kMaxShareHeight)
        : QStringLiteral("width=%1,height=%2").arg(format.size.width()).arg(format.size.height());
    GstElement* video = Build(windowSource
        + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! "
                         "capsfilter caps=video/x-raw,format=I420,framerate=%1/1,%2")
              .arg(format.frameRate)
              .arg(size));
    if (!video)
        return false;
    // The sharer sees in its own view what the others see: the window.
    GstElement* raw = Add("tee");
    GstElement* encoder = Build(VideoEncoder(format, QStringLiteral("share-encoder")));
    m_pShareVideoTee = Add("tee");
    gst_element_link_many(video, raw, encoder, m_pShareVideoTee, nullptr);
    const QList<GstElement*> preview = AddPreview(raw);
    m_pSharePreviewValve = preview.first();
    m_pShareEncoder = gst_bin_get_by_name(GST_BIN(encoder), "share-encoder");
    PreferShareMotion(format.preferMotion);
    const QList<GstElement*> sound = AddShareSound();
    const QList<GstElement*> audio = AddAudioEncoder(format);
    gst_element_link(sound.last(), audio.first());
    m_pShareSoundValve = audio.at(1);
    m_pShareAudioTee = audio.last();
    m_lstShare = QList<GstElement*> { video, raw, encoder, m_pShareVideoTee } + preview + sound
        + audio;
    SendShareSound(false);
    ApplyPreview();
    if (StartAll(m_lstShare))
        return true;
    qWarning() << "Media engine: cannot capture" << windowSource;
    StopShare();
    return false;
}

// Downstream first: a source that pushes into a stopped element stops.
bool MediaPipeline::StartAll(const QList<GstElement*>& elements)
{
    bool started = true;
    for (auto it = elements.crbegin(); it != elements.crend(); ++it)
        started = gst_element_sync_state_with_parent(*it) && started;
    return started;
}

// An output that plays nothing is suspended and its monitor says nothing,
// not even silence: mixed with silence of its own, the sound runs from the
// start, so that the share's connection learns its format and is made.
QList<GstElement*> MediaPipeline::AddShareSound()
{
    GstElement* silence = Build(QStringLiteral("audiotestsrc is-live=true wave=silence"));
    m_pShareSoundMixer = Add("audiomixer");
    GstElement* raw = Build(RawAudio(QStringLiteral("identity")));
    gst_object_unref(MixerInput(silence, m_pShareSoundMixer));
    gst_element_link(m_pShareSoundMixer, raw);
    return { silence, m_pShareSoundMixer, raw };
}

bool MediaPipeline::SetShareSound(const QString& source, const QString& player)
{
    if (!Sharing())
        return false;
    if (m_pShareSoundTee) {
        m_sharePlayer.Play(std::exchange(m_pShareSoundTee, nullptr), QString());
        for (GstElement* element : std::exchange(m_lstShareSoundTaken, {}))
            Remove(element);
        gst_element_release_request_pad(m_pShareSoundMixer, m_pShareSoundInput);
        gst_object_unref(std::exchange(m_pShareSoundInput, nullptr));
    }
    if (source.isEmpty() || TakeShareSound(source, player))
        return true;
    qWarning() << "Media engine: cannot take the shared sound from" << source;
    SetShareSound(QString());
    return false;
}

// Heard here as it is taken, in its own channels and rate, and without the
// mixer's wait.
bool MediaPipeline::TakeShareSound(const QString& source, const QString& player)
{
    GstElement* taken = Build(source);
    if (!taken)
        return false;
    m_pShareSoundTee = Add("tee");
    // The queue takes the mixer's wait, so that the device's sound is read
    // as it comes.
    GstElement* toMixer = Build(QStringLiteral("audioconvert ! audioresample ! queue"));
    m_lstShareSoundTaken = { taken, m_pShareSoundTee, toMixer };
    gst_element_link_many(taken, m_pShareSoundTee, toMixer, nullptr);
    m_pShareSoundInput = MixerInput(toMixer, m_pShareSoundMixer);
    if (!StartAll(m_lstShareSoundTaken))
        return false;
    // Only now: a new sink holds the pipeline paused until sound reaches it,
    // and a source started meanwhile would stay paused too.
    m_sharePlayer.Play(m_pShareSoundTee, player);
    return true;
}

// The sources stop first, so nothing streams into what is taken out.
void MediaPipeline::StopShare()
{
    if (Sharing())
        SetShareSound(QString());
    for (GstElement* element : qAsConst(m_lstShare))
        Remove(element);
    m_lstShare.clear();
    if (m_pShareEncoder)
        gst_object_unref(m_pShareEncoder);
    m_pShareEncoder = nullptr;
    m_pShareVideoTee = nullptr;
    m_pSharePreviewValve = nullptr;
    m_pShareSoundMixer = nullptr;
    m_pShareSoundValve = nullptr;
    m_pShareAudioTee = nullptr;
    ApplyPreview();
}

void MediaPipeline::PreferShareMotion(bool motion)
{
    if (m_pShareEncoder)
        SetShareEncoderPreference(m_pShareEncoder, motion);
}

void MediaPipeline::SendShareSound(bool on)
{
    if (m_pShareSoundValve)
        g_object_set(m_pShareSoundValve, "drop", !on, nullptr);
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

void MediaPipeline::ShowPreview(bool on)
{
    m_bPreview = on;
    ApplyPreview();
}

// A window shared takes the camera's place in the own view too.
void MediaPipeline::ApplyPreview()
{
    g_object_set(m_pPreviewValve, "drop", !(m_bPreview && !Sharing()), nullptr);
    if (m_pSharePreviewValve)
        g_object_set(m_pSharePreviewValve, "drop", !m_bPreview, nullptr);
}

GstFlowReturn MediaPipeline::OnPreviewSample(GstElement* sink, gpointer self)
{
    const QImage frame = SampleImage(sink);
    if (!frame.isNull())
        static_cast<MediaPipeline*>(self)->m_fnPreview(frame);
    return GST_FLOW_OK;
}

// Nobody pops the bus: measurements go to their meters where they are made,
// problems to the log, and nothing piles up. A message dropped here is ours
// to release: each holds its source, and an element taken out of the
// pipeline would otherwise live on with every message it ever posted.
GstBusSyncReply MediaPipeline::OnBusMessage(GstBus*, GstMessage* message, gpointer)
{
    if (!LevelMeter::Take(message))
        LogProblem(message);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MediaPipeline::LogProblem(GstMessage* message)
{
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_WARNING)
        return;
    GError* error = nullptr;
    gchar* details = nullptr;
    if (type == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &details);
    else
        gst_message_parse_warning(message, &error, &details);
    qWarning() << "Media engine:" << GST_MESSAGE_SRC_NAME(message) << (error ? error->message : "")
               << (details ? details : "");
    g_clear_error(&error);
    g_free(details);
}
