/*
 * Carries media between the shared pipeline and one webrtcbin, and its descriptions and candidates
 * between webrtcbin and the owner. Sending leads from each tee through a queue into webrtcbin,
 * whose call for negotiation brings the offer; receiving answers an offer, then leads from
 * webrtcbin's pads through a decodebin to a picture or sound chain. GStreamer calls back on
 * threads of its own, so work for the owner's thread goes through Post(), and the sound's pad,
 * decoder, chain and sink are shared under m_soundLock. A timer watches the sound; when it stalls,
 * the decoder and chain are replaced by way of LinkDecoder() again.
 */
#include "platform/janus/WebRtcLink.h"

#include "core/Timings.h"
#include "platform/janus/PipelineParts.h"
#include "platform/janus/SampleImage.h"
#include "platform/janus/VoiceProcessing.h"
#include "platform/janus/WebRtcTypes.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPointer>

#include <gst/base/gstbasesink.h>

// What is played is handed to the echo canceller as it is.
static_assert(WebRtcLink::kSoundRate == VoiceProcessing::kRate);

namespace {

// Media that waits longer than this in front of a connection is dropped.
constexpr guint64 kQueueNs = 500 * GST_MSECOND;
// Milliseconds, as webrtcbin's latency property takes them, unlike the nanoseconds above: how long
// received packets are held so that late or reordered ones still find their place.
constexpr guint kJitterMs = 100;

using Guard = QPointer<WebRtcLink>;

// Runs when the promise that carries the guard is freed, so a callback needs its own copy of the
// guard to use it beyond that.
void FreeGuard(gpointer guard)
{
    delete static_cast<Guard*>(guard);
}

// The reference returned is floating: the bin the element is added to takes it over.
GstElement* Make(const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qWarning() << "Media engine: the GStreamer element" << factory << "is missing";
    return element;
}

// For an RTP pad the answer is the kind alone, "audio"; for a decoded one it is the whole format
// name, "audio/x-raw". Callers therefore compare only the start.
QString MediaOf(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad no format has passed yet has no current caps; the query tells what it could carry
    // instead.
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    QString media;
    // Caps that are empty or allow anything hold no structure: the text then stays empty and
    // matches neither sound nor video.
    if (caps && gst_caps_get_size(caps) > 0) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        media = QString::fromUtf8(gst_structure_get_name(s));
        if (const char* rtpMedia = gst_structure_get_string(s, "media"))
            media = QString::fromUtf8(rtpMedia);
    }
    if (caps)
        gst_caps_unref(caps);
    return media;
}

// The element that plays what `chain` ends in (a sink, or a bin that holds
// one); null when there is none. Owned.
GstElement* SinkIn(GstElement* chain)
{
    GstElement* found = nullptr;
    GstIterator* all = gst_bin_iterate_recurse(GST_BIN(chain));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        // The iterator's value lets go of its element at the reset below, so the one found needs a
        // reference of its own.
        if (GST_IS_BASE_SINK(element))
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(all);
    return found;
}

} // namespace

// m_recovery is built from m_pWebRtc and so has to stay declared after it. The bin joins the
// pipeline here without taking on its state: Send() or Receive() starts it, after connecting the
// signals they depend on.
WebRtcLink::WebRtcLink(GstElement* pipeline, const QString& iceAddress, QObject* parent)
    : QObject(parent)
    , m_pPipeline(pipeline)
    , m_pBin(gst_bin_new(nullptr))
    , m_pWebRtc(Make("webrtcbin"))
    , m_recovery(m_pWebRtc)
{
    // All streams share one transport, so one ICE connection serves picture and sound.
    gst_util_set_object_arg(G_OBJECT(m_pWebRtc), "bundle-policy", "max-bundle");
    g_object_set(m_pWebRtc, "latency", kJitterMs, nullptr);
    gst_bin_add(GST_BIN(m_pBin), m_pWebRtc);
    gst_bin_add(GST_BIN(m_pPipeline), m_pBin);
    if (!iceAddress.isEmpty())
        LimitIce(iceAddress);
    g_signal_connect(m_pWebRtc, "on-ice-candidate", G_CALLBACK(&WebRtcLink::OnIceCandidate), this);
    // Only connected here; the timer starts with the first sound pad that arrives.
    connect(&m_soundCheck, &QTimer::timeout, this, &WebRtcLink::CheckSound);
}

WebRtcLink::~WebRtcLink()
{
    // The tees go on serving others, so they are cut off first: a tee still linked to a bin that
    // is shutting down would get errors back for what it pushes.
    for (GstPad* teePad : qAsConst(m_lstTeePads)) {
        GstPad* peer = gst_pad_get_peer(teePad);
        if (peer) {
            gst_pad_unlink(teePad, peer);
            gst_object_unref(peer);
        }
        GstElement* tee = gst_pad_get_parent_element(teePad);
        gst_element_release_request_pad(tee, teePad);
        gst_object_unref(tee);
        // Releasing the pad takes it off the tee; this drops the reference JoinTee() handed over.
        gst_object_unref(teePad);
    }
    g_signal_handlers_disconnect_by_data(m_pWebRtc, this);
    // Going to NULL waits for the streaming threads, so the probes and sample callbacks that hold
    // `this` have ended before the members go.
    gst_element_set_state(m_pBin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_pPipeline), m_pBin);
    for (GstObject* held : { GST_OBJECT_CAST(m_pSoundPad), GST_OBJECT_CAST(m_pSoundSink) }) {
        if (held)
            gst_object_unref(held);
    }
    // Comes after the bin has stopped: a piece still passing OnAudioBuffer() would enter this link
    // with the canceller again.
    if (m_pVoice)
        m_pVoice->Forget(this);
}

// Other interfaces stay out of the connection: a test stays on loopback,
// a host with a known address uses just that one.
void WebRtcLink::LimitIce(const QString& address)
{
    GObject* agent = nullptr;
    g_object_get(m_pWebRtc, "ice-agent", &agent, nullptr);
    if (!agent)
        return;
    // The signal returns a value, so it has to be given a place to write it.
    gboolean added = FALSE;
    g_signal_emit_by_name(agent, "add-local-ip-address", address.toUtf8().constData(), &added);
    // Leaves UDP candidates only.
    g_object_set(agent, "ice-tcp", FALSE, nullptr);
    g_object_unref(agent);
}

void WebRtcLink::TryNetwork(const NetworkTrial::Conditions& conditions)
{
    m_pTrial = std::make_unique<NetworkTrial>(m_pWebRtc, conditions);
}

// Queued even when called on the owner's thread, so the work never runs inside the caller. The
// guard is tested on the thread the link is destroyed on, so the link cannot vanish between the
// test and the work.
void WebRtcLink::Post(std::function<void(WebRtcLink*)> work)
{
    Guard guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, work] {
            if (guard)
                work(guard.data());
        },
        Qt::QueuedConnection);
}

// The tee pads are linked last: linking them before the connection runs
// races with its start.
void WebRtcLink::Send(const QList<GstElement*>& tees)
{
    QList<GstPad*> queuePads;
    for (int i = 0; i < tees.size(); ++i) {
        GstElement* queue = Make("queue");
        // A limit of 0 is switched off, so time alone decides: 500 ms of media, whatever its size.
        // The arguments are variadic, so each must have exactly the property's width, 64 bits for
        // the time and 32 for the others.
        g_object_set(queue, "max-size-time", kQueueNs, "max-size-buffers", 0u, "max-size-bytes", 0u,
            nullptr);
        // Drops the oldest media when full and keeps the newest.
        gst_util_set_object_arg(G_OBJECT(queue), "leaky", "downstream");
        gst_bin_add(GST_BIN(m_pBin), queue);
        GstPad* sink = gst_element_request_pad_simple(m_pWebRtc, "sink_%u");
        GstPad* queueSrc = gst_element_get_static_pad(queue, "src");
        gst_pad_link(queueSrc, sink);
        gst_object_unref(queueSrc);
        GObject* transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            // Has to be set before the offer is made, which otherwise would also ask for media in
            // return.
            g_object_set(transceiver, "direction", WebRtcSendOnly, nullptr);
            g_object_unref(transceiver);
        }
        gst_object_unref(sink);
        GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
        // The tee lies outside the bin, and pads link only within one parent, so the queue's input
        // is shown on the bin's edge.
        GstPad* ghost = gst_ghost_pad_new(nullptr, queueSink);
        gst_object_unref(queueSink);
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(m_pBin, ghost);
        queuePads.append(ghost);
    }
    // Connected before the bin starts, so that a call for negotiation cannot come unheard.
    g_signal_connect(
        m_pWebRtc, "on-negotiation-needed", G_CALLBACK(&WebRtcLink::OnNegotiationNeeded), this);
    gst_element_sync_state_with_parent(m_pBin);
    // Both lists have the same order: the tee at i feeds the queue made for it above.
    for (int i = 0; i < tees.size(); ++i)
        m_lstTeePads.append(JoinTee(tees.at(i), queuePads.at(i)));
}

// A stream that is switched off sends nothing through its tee; the format
// the tee keeps goes on at once, so that the offer is made. Pushed from
// here, it would race the tee's own thread: a piece sent meanwhile would
// overtake the stream's start and segment, and every element behind would
// take it without knowing its time. The tee's stream lock keeps its thread
// out until they are through.
GstPad* WebRtcLink::JoinTee(GstElement* tee, GstPad* input)
{
    GstPad* teePad = gst_element_request_pad_simple(tee, "src_%u");
    GstPad* teeInput = gst_element_get_static_pad(tee, "sink");
    GST_PAD_STREAM_LOCK(teeInput);
    gst_pad_link(teePad, input);
    // A tee that has seen no format yet has nothing to push; the format then comes with the
    // stream. The push takes over the reference obtained here.
    if (GstEvent* caps = gst_pad_get_sticky_event(teePad, GST_EVENT_CAPS, 0))
        gst_pad_push_event(teePad, caps);
    GST_PAD_STREAM_UNLOCK(teeInput);
    gst_object_unref(teeInput);
    return teePad;
}

void WebRtcLink::Receive(std::function<void(const QImage&)> frame,
    std::function<void(const char*, int)> sound, const QString& audioSink, VoiceProcessing* voice)
{
    // The functions, the sink's description and the voice are read on streaming threads without a
    // lock, so they are set before the signal is connected and the bin started. `sound` may be
    // empty; `frame` is called untested and must be set if pictures can arrive.
    m_fnFrame = std::move(frame);
    m_fnSound = std::move(sound);
    m_strAudioSink = audioSink;
    m_pVoice = voice;
    g_signal_connect(m_pWebRtc, "pad-added", G_CALLBACK(&WebRtcLink::OnIncomingPad), this);
    gst_element_sync_state_with_parent(m_pBin);
}

void WebRtcLink::OnNegotiationNeeded(GstElement*, gpointer self)
{
    static_cast<WebRtcLink*>(self)->CreateDescription(true);
}

void WebRtcLink::OnIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self)
{
    // Copied, because the candidate belongs to the signal and the work runs after it has returned.
    const QString text = QString::fromUtf8(candidate);
    static_cast<WebRtcLink*>(self)->Post(
        [mline, text](WebRtcLink* link) { emit link->LocalCandidate(int(mline), text); });
}

// Runs on the connection's own thread: the description is set there and
// handed to the owner's thread.
void WebRtcLink::CreateDescription(bool offer)
{
    auto done = [](GstPromise* promise, gpointer data) {
        const Guard guard = *static_cast<Guard*>(data);
        const GstStructure* reply = gst_promise_get_reply(promise);
        GstWebRTCSessionDescription* description = nullptr;
        // The reply names its description by kind, and that name is also the type signalled: a
        // receiving link finds no "offer" and reports "answer".
        const char* field = gst_structure_has_field(reply, "offer") ? "offer" : "answer";
        // This gives a copy, which outlives the promise that holds the reply and has to be freed
        // on every way out.
        gst_structure_get(
            reply, field, gst_webrtc_session_description_get_type(), &description, nullptr);
        gst_promise_unref(promise);
        if (!guard || !description) {
            if (guard)
                qWarning() << "Media engine: the connection made no description of its media: "
                              "that participant's media stays away";
            if (description)
                gst_webrtc_session_description_free(description);
            return;
        }
        // Nobody waits for it; a connection closed meanwhile answers through
        // the promise, which takes the answer's memory with it.
        GstPromise* set = gst_promise_new();
        g_signal_emit_by_name(guard->m_pWebRtc, "set-local-description", description, set);
        gst_promise_interrupt(set);
        gst_promise_unref(set);
        gchar* sdp = gst_sdp_message_as_text(description->sdp);
        const QString text = QString::fromUtf8(sdp);
        g_free(sdp);
        const QString type = QString::fromLatin1(field);
        gst_webrtc_session_description_free(description);
        guard->Post([type, text](WebRtcLink* link) { emit link->LocalDescription(type, text); });
    };
    // The reference made here is the one `done` drops. The guard lies on the heap since the reply
    // may come long after this method has returned, even after the link is gone.
    GstPromise* promise = gst_promise_new_with_change_func(done, new Guard(this), &FreeGuard);
    g_signal_emit_by_name(m_pWebRtc, offer ? "create-offer" : "create-answer", nullptr, promise);
}

void WebRtcLink::SetRemote(int type, const QString& sdp, bool answerAfter)
{
    m_bDescribed = true;
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray bytes = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8*>(bytes.constData()), guint(bytes.size()), message)
        != GST_SDP_OK) {
        // Only on this way out is the message freed by hand: the description made below takes it
        // over.
        gst_sdp_message_free(message);
        qWarning() << "Media engine: the media server's description is unreadable (" << sdp.size()
                   << "characters ): that participant's media stays away";
        return;
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(type, message);
    GstPromise* promise = nullptr;
    // An answer can be made only once the offer is in place, so it is begun from the promise's
    // callback. After an answer nothing follows, and no promise is needed.
    if (answerAfter) {
        auto answer = [](GstPromise* p, gpointer data) {
            gst_promise_unref(p);
            const Guard guard = *static_cast<Guard*>(data);
            if (guard)
                guard->CreateDescription(false);
        };
        promise = gst_promise_new_with_change_func(answer, new Guard(this), &FreeGuard);
    }
    g_signal_emit_by_name(m_pWebRtc, "set-remote-description", description, promise);
    gst_webrtc_session_description_free(description);
}

void WebRtcLink::AcceptOffer(const QString& sdp)
{
    SetRemote(WebRtcSdpOffer, sdp, true);
}

void WebRtcLink::AcceptAnswer(const QString& sdp)
{
    SetRemote(WebRtcSdpAnswer, sdp, false);
}

void WebRtcLink::AcceptCandidate(int mlineIndex, const QString& candidate)
{
    g_signal_emit_by_name(
        m_pWebRtc, "add-ice-candidate", guint(mlineIndex), candidate.toUtf8().constData());
}

// Null when the description cannot be built; `pad` then stays unlinked. The chain returned belongs
// to the bin, and its input has to be a pad named "sink".
GstElement* WebRtcLink::AddChain(const QString& description, GstPad* pad)
{
    GstElement* chain = ParsePart(description);
    if (!chain)
        return nullptr;
    gst_bin_add(GST_BIN(m_pBin), chain);
    GstPad* sink = gst_element_get_static_pad(chain, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(chain);
    return chain;
}

// The sound is watched from its first piece heard on.
void WebRtcLink::OnIncomingPad(GstElement*, GstPad* pad, gpointer self)
{
    // webrtcbin announces the pads requested for sending by the same signal.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    auto* link = static_cast<WebRtcLink*>(self);
    if (MediaOf(pad).startsWith(QLatin1String("audio"))) {
        // Only the first sound pad is kept and watched; a further one is decoded all the same. The
        // lock is not recursive and LinkDecoder() takes it too, so it is let go before that call.
        QMutexLocker lock(&link->m_soundLock);
        if (!link->m_pSoundPad) {
            link->m_pSoundPad = GST_PAD(gst_object_ref(pad));
            link->m_soundWatch.WatchPackets(pad);
            // A QTimer can be started only on its own thread, and this is a streaming one.
            link->Post([](WebRtcLink* self) {
                self->m_soundCheck.start(Timings::Instance().soundCheckMs);
            });
        }
    }
    link->LinkDecoder(pad);
}

// Serves new streams and restarts alike. The decoder is brought to the bin's state before the pad
// is linked, since an element not yet started refuses what it is given.
void WebRtcLink::LinkDecoder(GstPad* pad)
{
    GstElement* decoder = Make("decodebin");
    m_recovery.Receive(pad, decoder);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&WebRtcLink::OnDecodedPad), this);
    gst_bin_add(GST_BIN(m_pBin), decoder);
    gst_element_sync_state_with_parent(decoder);
    {
        QMutexLocker lock(&m_soundLock);
        // On a restart the pad is still the one kept, so the new decoder takes the old one's place
        // here.
        if (pad == m_pSoundPad)
            m_pSoundDecoder = decoder;
    }
    GstPad* sink = gst_element_get_static_pad(decoder, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

void WebRtcLink::OnDecodedPad(GstElement*, GstPad* pad, gpointer self)
{
    auto* link = static_cast<WebRtcLink*>(self);
    const QString media = MediaOf(pad);
    if (media.startsWith(QLatin1String("video")))
        link->LinkVideo(pad);
    else if (media.startsWith(QLatin1String("audio")))
        link->LinkAudio(pad);
}

// Keeps pictures current rather than complete: the queue and the sink hold two each and drop the
// older ones, and with sync off each picture is handed on as soon as it is decoded.
void WebRtcLink::LinkVideo(GstPad* pad)
{
    GstElement* chain = AddChain(QStringLiteral("queue max-size-buffers=2 leaky=downstream ! "
                                                "videoconvert ! video/x-raw,format=BGRx ! "
                                                "appsink name=frames sync=false max-buffers=2 "
                                                "drop=true emit-signals=true"),
        pad);
    if (!chain)
        return;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(chain), "frames");
    g_signal_connect(sink, "new-sample", G_CALLBACK(&WebRtcLink::OnVideoSample), this);
    gst_object_unref(sink);
}

GstFlowReturn WebRtcLink::OnVideoSample(GstElement* sink, gpointer self)
{
    const QImage frame = SampleImage(sink);
    // A sample that gives no picture is passed over; returning OK keeps the stream running.
    if (!frame.isNull())
        static_cast<WebRtcLink*>(self)->m_fnFrame(frame);
    return GST_FLOW_OK;
}

// Runs again after each restart, so the meter, the timeline and the watch are all set on the new
// elements. Conversion comes before the meter, which gives what leaves it the format promised to
// `sound` and the canceller.
void WebRtcLink::LinkAudio(GstPad* pad)
{
    GstElement* chain = AddChain(QStringLiteral("audioconvert ! audioresample ! "
                                                "audio/x-raw,format=S16LE,channels=1,rate=%1 ! "
                                                "level name=meter ! %2")
                                     .arg(kSoundRate)
                                     .arg(m_strAudioSink),
        pad);
    if (!chain)
        return;
    GstElement* meter = gst_bin_get_by_name(GST_BIN(chain), "meter");
    m_audio.Attach(meter);
    // Sought after AddChain() has started the chain: a bin such as autoaudiosink chooses its real
    // sink only on leaving NULL.
    GstElement* player = SinkIn(chain);
    m_heard.Follow(player, kSoundRate);
    if (player)
        m_soundWatch.WatchSink(player);
    {
        QMutexLocker lock(&m_soundLock);
        m_pSoundChain = chain;
        // After a restart this is the old player's reference; the one from SinkIn() replaces it,
        // null if no sink was found.
        if (m_pSoundSink)
            gst_object_unref(m_pSoundSink);
        m_pSoundSink = player;
    }
    GstPad* src = gst_element_get_static_pad(meter, "src");
    gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, &WebRtcLink::OnAudioBuffer, this, nullptr);
    gst_object_unref(src);
    gst_object_unref(meter);
}

GstPadProbeReturn WebRtcLink::OnAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* link = static_cast<WebRtcLink*>(self);
    ++link->m_dwAudioBuffers;
    // The link itself is the key, the same one the destructor passes to Forget().
    if (link->m_pVoice && GST_PAD_PROBE_INFO_BUFFER(info))
        link->m_pVoice->Played(link, pad, GST_PAD_PROBE_INFO_BUFFER(info), &link->m_heard);
    GstMapInfo map;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (link->m_fnSound && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The size is in bytes, two for each sample: 10 ms at 48000 is 480 samples, so 960.
        link->m_fnSound(reinterpret_cast<const char*>(map.data), int(map.size));
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void WebRtcLink::CheckSound()
{
    {
        // The sink is exchanged on streaming threads, hence the lock. Its latency is read at each
        // check, as the pipeline may change it while running.
        QMutexLocker lock(&m_soundLock);
        if (m_pSoundSink)
            m_soundWatch.SetSinkLatency(gst_base_sink_get_latency(GST_BASE_SINK(m_pSoundSink)));
    }
    // The clock counts microseconds and the watch milliseconds: 5000000 becomes 5000.
    if (!m_soundWatch.Stalled(g_get_monotonic_time() / 1000, Timings::Instance().soundStallMs))
        return;
    // Logged as news, not as a fault: the connection mends it itself, and on
    // a machine that holds the client back it may come now and then.
    qInfo() << "Media engine: the sound received has not been heard for"
               << m_soundWatch.SilentMs() << "ms while its packets arrive - decoding it anew";
    RestartSound();
}

// The stream is handed over where nothing crosses it, so that its
// jitter buffer never sees it unlinked; the new decoder gets the stream's
// start, format and segment with its first piece. The old decoder and
// player go on the owner's thread.
void WebRtcLink::RestartSound()
{
    GstPad* pad = nullptr;
    {
        QMutexLocker lock(&m_soundLock);
        // Without a decoder the sound is either not set up yet or just being exchanged by
        // OnSoundIdle().
        if (!m_pSoundPad || !m_pSoundDecoder)
            return;
        pad = GST_PAD(gst_object_ref(m_pSoundPad));
    }
    m_soundWatch.Restart();
    // On an idle pad the probe runs at once, inside this call, and takes m_soundLock; the lock
    // must therefore be free by now.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_IDLE, &WebRtcLink::OnSoundIdle, this, nullptr);
    gst_object_unref(pad);
}

GstPadProbeReturn WebRtcLink::OnSoundIdle(GstPad* pad, GstPadProbeInfo*, gpointer self)
{
    auto* link = static_cast<WebRtcLink*>(self);
    QList<GstElement*> old;
    {
        QMutexLocker lock(&link->m_soundLock);
        for (GstElement* element : { link->m_pSoundDecoder, link->m_pSoundChain }) {
            // Referenced under the lock, so that both outlive the clearing of the members below.
            if (element)
                old.append(GST_ELEMENT(gst_object_ref(element)));
        }
        link->m_pSoundDecoder = nullptr;
        link->m_pSoundChain = nullptr;
    }
    link->m_audio.Detach();
    if (GstPad* peer = gst_pad_get_peer(pad)) {
        gst_pad_unlink(pad, peer);
        gst_object_unref(peer);
    }
    link->LinkDecoder(pad);
    // Held until they are taken out, or until the link goes with them.
    const std::shared_ptr<QList<GstElement*>> held(
        new QList<GstElement*>(old), [](QList<GstElement*>* elements) {
            for (GstElement* element : qAsConst(*elements))
                gst_object_unref(element);
            delete elements;
        });
    // Stopping an element waits for its streaming threads, so it is left to a thread that is none
    // of them.
    link->Post([held](WebRtcLink* self) { self->Remove(*held); });
    // An idle probe blocks the pad for as long as it stays, so it has to go for the sound to flow
    // into the new decoder.
    return GST_PAD_PROBE_REMOVE;
}

void WebRtcLink::Remove(const QList<GstElement*>& elements)
{
    for (GstElement* element : elements) {
        // Locked, so that a state change of the bin cannot start the element again between its
        // stop and its removal.
        gst_element_set_locked_state(element, TRUE);
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_pBin), element);
    }
}
