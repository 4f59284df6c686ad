#include "platform/janus/VoiceProcessing.h"

#include "platform/janus/ClockFollower.h"

#include <QDebug>
#include <QMutexLocker>
#include <QString>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr char kFormat[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

// What is heard is handed over this much before it is heard: the piece of
// the microphone holds what was heard a while ago (the sound server's
// capture and the room delay it), and the canceller waits for an echo that
// comes later than it was told, never for one that came before.
constexpr qint64 kAheadNs = 40 * GST_MSECOND;
// Further off than this (the microphone stalled, the machine starved it),
// the hand-over starts afresh rather than catching up.
constexpr qint64 kAfreshNs = 60 * GST_MSECOND;
// Off by more than this from the last piece, the microphone skipped.
constexpr qint64 kSkipNs = 2 * GST_MSECOND;
// What a sound played that is older than this is of no use any more.
constexpr qint64 kKeptNs = 2 * GST_SECOND;
// How often the microphone's count is set against the clock again.
constexpr qint64 kRecountNs = GST_SECOND;
// Where the canceller suppresses echo it fills in noise as loud as it
// takes the room's to be, learnt per band from the microphone's quietest
// moments and let up a little (0.2 dB a second) while the microphone stays
// above them. A microphone that never falls quiet (a program playing on at
// the speakers) leads that noise up for minutes towards the echo's own
// level: a hiss the others hear. Started on true silence, the canceller
// learns that the room is silent and can let nothing up from there, so it
// fills in nothing; the suppressor after it deals with the room's own
// noise. It begins to learn after some 200 ms and needs as long again to
// reach silence.
constexpr qint64 kSilentStartFrames = VoiceProcessing::kRate * 6 / 10;

// The canceller finds its probe by name, among every one of the process:
// each pipeline names its own.
QByteArray NewProbeName()
{
    static std::atomic<int> probes { 0 };
    return "nvclass-echo-probe-" + QByteArray::number(++probes);
}

bool HasFactory(const char* name)
{
    GstElementFactory* factory = gst_element_factory_find(name);
    if (factory)
        gst_object_unref(factory);
    return factory != nullptr;
}

// To the nearest sample: stamps carry fractions of a sample, and the
// pieces of a sound must still lie end to end in the mix. A sample doubled
// or left out where two pieces meet is a click the speakers never played,
// one every piece, which the canceller would look for in the microphone.
qint64 Frames(qint64 ns)
{
    const qint64 scaled = ns * VoiceProcessing::kRate;
    const qint64 half = qint64(GST_SECOND) / 2;
    return (scaled >= 0 ? scaled + half : scaled - half) / qint64(GST_SECOND);
}

qint64 Nanoseconds(qint64 frames)
{
    return frames * qint64(GST_SECOND) / VoiceProcessing::kRate;
}

qint64 RunningTime(GstPad* pad, GstBuffer* buffer)
{
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        if (event)
            gst_event_unref(event);
        return -1;
    }
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const guint64 time
        = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    gst_event_unref(event);
    return time == GST_CLOCK_TIME_NONE ? -1 : qint64(time);
}

} // namespace

bool VoiceProcessing::Available()
{
    static const bool available = [] {
        const bool found = HasFactory("webrtcdsp") && HasFactory("webrtcechoprobe");
        if (!found)
            qWarning() << "Media engine: GStreamer's webrtcdsp is missing: the microphone is "
                          "sent without echo cancellation";
        return found;
    }();
    return available;
}

// The canceller reads what was heard in the order it was handed over. Its
// own search for the delay to the echo ("delay-agnostic") was seen to
// change nothing with webrtc-audio-processing 0.3: the hand-over follows
// the echo itself (FollowEcho).
VoiceProcessing::VoiceProcessing(GstElement* pipeline)
{
    if (!Available()) {
        m_pProcessor = gst_element_factory_make("identity", nullptr);
        gst_bin_add(GST_BIN(pipeline), m_pProcessor);
        return;
    }
    const QByteArray probe = NewProbeName();
    BuildProbe(pipeline, probe.constData());
    m_pCanceller = MakeCanceller(probe);
    GstElement* suppressor = MakeSuppressor();
    m_pProcessor = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(m_pProcessor), m_pCanceller, suppressor, nullptr);
    gst_element_link(m_pCanceller, suppressor);
    GstPad* input = gst_element_get_static_pad(m_pCanceller, "sink");
    gst_pad_add_probe(input,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &VoiceProcessing::OnCancellerStart, this, nullptr);
    gst_object_unref(input);
    for (const auto& [element, name] :
        { std::pair(m_pCanceller, "sink"), std::pair(suppressor, "src") }) {
        GstPad* pad = gst_element_get_static_pad(element, name);
        gst_element_add_pad(m_pProcessor, gst_ghost_pad_new(name, pad));
        gst_object_unref(pad);
    }
    gst_bin_add(GST_BIN(pipeline), m_pProcessor);
}

// The echo canceller alone: its own noise suppressor and level control
// learn from the microphone before the echo is taken out, so they would
// take the echo for the room.
GstElement* VoiceProcessing::MakeCanceller(const QByteArray& probe)
{
    GstElement* canceller = gst_element_factory_make("webrtcdsp", nullptr);
    g_object_set(canceller, "probe", probe.constData(), "delay-agnostic", TRUE, "noise-suppression",
        FALSE, "gain-control", FALSE, nullptr);
    // A moderate suppressor leaves the room's voices 20 dB down at times,
    // which the others still hear; high keeps them well below 25 dB.
    gst_util_set_object_arg(G_OBJECT(canceller), "echo-suppression-level", "high");
    return canceller;
}

// Noise suppression and level control on what the canceller puts out:
// before it, they would take the echo for the room.
GstElement* VoiceProcessing::MakeSuppressor()
{
    GstElement* suppressor = gst_element_factory_make("webrtcdsp", nullptr);
    g_object_set(suppressor, "echo-cancel", FALSE, "high-pass-filter", FALSE, nullptr);
    gst_util_set_object_arg(G_OBJECT(suppressor), "noise-suppression-level", "high");
    return suppressor;
}

void VoiceProcessing::FollowMicrophone()
{
    if (!m_pProbe)
        return;
    GstPad* input = gst_element_get_static_pad(m_pCanceller, "sink");
    gst_pad_add_probe(
        input, GST_PAD_PROBE_TYPE_BUFFER, &VoiceProcessing::OnMicrophone, this, nullptr);
    gst_object_unref(input);
}

VoiceProcessing::~VoiceProcessing()
{
    if (m_pProbeInput)
        gst_object_unref(m_pProbeInput);
}

// The probe is fed by hand, not linked; its sink takes the pipeline's
// latency, which tells when a sound passing on its way is heard.
void VoiceProcessing::BuildProbe(GstElement* pipeline, const char* probeName)
{
    m_pProbe = gst_element_factory_make("webrtcechoprobe", probeName);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), m_pProbe, sink, nullptr);
    gst_element_link(m_pProbe, sink);
    m_pProbeInput = gst_element_get_static_pad(m_pProbe, "sink");
    GstPad* latency = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(
        latency, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &VoiceProcessing::OnLatency, this, nullptr);
    gst_object_unref(latency);
}

GstPadProbeReturn VoiceProcessing::OnLatency(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_LATENCY) {
        GstClockTime latency = 0;
        gst_event_parse_latency(event, &latency);
        static_cast<VoiceProcessing*>(self)->m_dwLatency.store(latency);
    }
    return GST_PAD_PROBE_OK;
}

void VoiceProcessing::Played(const void* sound, GstPad* pad, GstBuffer* piece, SinkTimeline* sink)
{
    qint64 time = RunningTime(pad, piece);
    if (time < 0 || !m_pProbe)
        return;
    GstMapInfo map;
    if (!gst_buffer_map(piece, &map, GST_MAP_READ))
        return;
    const QByteArray samples(reinterpret_cast<const char*>(map.data), int(map.size & ~gsize(1)));
    gst_buffer_unmap(piece, &map);
    SinkTimeline::Placed placed;
    if (sink) {
        const bool discont = GST_BUFFER_FLAG_IS_SET(piece, GST_BUFFER_FLAG_DISCONT)
            || GST_BUFFER_FLAG_IS_SET(piece, GST_BUFFER_FLAG_RESYNC);
        placed = sink->Place(time, samples.size() / 2, discont);
        time = placed.time;
        if (time < 0)
            return;
    }
    QMutexLocker lock(&m_mutex);
    QList<Piece>& pieces = m_played[sound];
    if (placed.previousIs >= 0 && !pieces.isEmpty()
        && pieces.last().time == GstClockTime(placed.previousWas))
        pieces.last().time = GstClockTime(placed.previousIs);
    pieces.append({ GstClockTime(time), samples });
    while (pieces.size() > 1 && qint64(pieces.first().time) < time - kKeptNs)
        pieces.removeFirst();
}

void VoiceProcessing::Forget(const void* sound)
{
    QMutexLocker lock(&m_mutex);
    m_played.remove(sound);
}

// The canceller is set up afresh with each format it is given (a new
// microphone brings one): what it first takes of each is silenced. Each
// new stream counts its samples from a start of its own.
GstPadProbeReturn VoiceProcessing::OnCancellerStart(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* voice = static_cast<VoiceProcessing*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        const GstEventType type = GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info));
        if (type == GST_EVENT_CAPS)
            voice->m_llSilentLeft = kSilentStartFrames;
        else if (type == GST_EVENT_STREAM_START || type == GST_EVENT_FLUSH_STOP)
            voice->m_count = Count {};
        return GST_PAD_PROBE_OK;
    }
    if (voice->m_llSilentLeft <= 0)
        return GST_PAD_PROBE_OK;
    GstBuffer* piece = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = piece;
    GstMapInfo map;
    if (gst_buffer_map(piece, &map, GST_MAP_WRITE)) {
        const gsize silenced = std::min(map.size, gsize(voice->m_llSilentLeft) * 2);
        std::fill_n(map.data, silenced, guint8(0));
        voice->m_llSilentLeft -= qint64(silenced / 2);
        gst_buffer_unmap(piece, &map);
    }
    return GST_PAD_PROBE_OK;
}

// Runs on the microphone's streaming thread, just before the canceller
// takes the piece.
GstPadProbeReturn VoiceProcessing::OnMicrophone(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* voice = static_cast<VoiceProcessing*>(self);
    GstBuffer* piece = GST_PAD_PROBE_INFO_BUFFER(info);
    const qint64 time = voice->MicrophoneTime(pad, piece);
    const qint64 frames = qint64(gst_buffer_get_size(piece)) / 2;
    if (time >= 0 && frames > 0)
        voice->HandOver(time, piece);
    return GST_PAD_PROBE_OK;
}

// The device's stamps, not the pipeline's clock as each piece passes: a
// piece waits on a busy computer, its samples do not. So the hand-over
// keeps to the samples, which the echo in them keeps to as well.
qint64 VoiceProcessing::MicrophoneTime(GstPad* pad, GstBuffer* microphone)
{
    const qint64 stamp = RunningTime(pad, microphone);
    const qint64 now = ClockFollower::RunningTime(pad);
    if (stamp < 0 || now < 0)
        return -1;
    const qint64 taken = now - Nanoseconds(qint64(gst_buffer_get_size(microphone)) / 2);
    if (!m_count.toClock) {
        m_count.toClock = taken - stamp;
        m_count.windowStart = now;
    }
    m_count.soonest = std::max(m_count.soonest, stamp + *m_count.toClock - taken);
    if (now - m_count.windowStart >= kRecountNs)
        Recount(now);
    return stamp + *m_count.toClock;
}

// A device's count runs off the clock (by some hundred parts per million),
// and the sound played lies on the clock: left alone, the echo's delay
// against the count would grow without end, past what the hand-over may be
// moved. So the count is set against the clock again, by the piece that
// came soonest (a busy computer only makes pieces late). While sound is
// heard, the room's delay the hand-over is told moves by as much the other
// way: the hand-over stays where it was, against the samples, and follows
// the echo itself. While nothing is heard there is no echo to follow, and
// the hand-over keeps to the clock instead, so that it still lies where the
// echo comes once sound plays again; unless the echo's own drift is known
// and sound plays on, silent or not: the hand-over is then drawn along the
// drift (where the speaker and the microphone share a clock the echo keeps
// to the samples, not to the system's clock). Where nothing plays at all
// (the media server away for minutes), the drift of what played before
// tells nothing of what plays next: the hand-over keeps to the clock and
// is not drawn.
void VoiceProcessing::Recount(qint64 now)
{
    *m_count.toClock -= m_count.soonest;
    if (m_count.heard || m_dwNext == GST_CLOCK_TIME_NONE
        || (m_echoDrift.Known() && m_count.playing))
        m_llBehind -= m_count.soonest;
    else
        m_dwNext = GstClockTime(std::max<qint64>(qint64(m_dwNext) - m_count.soonest, 0));
    m_count.soonest = std::numeric_limits<qint64>::min();
    m_count.heard = false;
    m_count.playing = false;
    m_count.windowStart = now;
}

void VoiceProcessing::HandOver(qint64 time, GstBuffer* microphone)
{
    const qint64 frames = qint64(gst_buffer_get_size(microphone)) / 2;
    if (!m_bProbeStarted) {
        GstCaps* caps = gst_caps_from_string(kFormat);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        m_bProbeStarted = gst_pad_send_event(m_pProbeInput, gst_event_new_stream_start("heard"))
            && gst_pad_send_event(m_pProbeInput, gst_event_new_caps(caps))
            && gst_pad_send_event(m_pProbeInput, gst_event_new_segment(&segment));
        gst_caps_unref(caps);
        if (!m_bProbeStarted)
            return;
    }
    // Heard as the piece ends: what passed on the sinks' way the pipeline's
    // latency before, and as long again as the room is found to delay it.
    const qint64 from = time - qint64(m_dwLatency.load()) + kAheadNs - m_llBehind;
    if (m_dwNext == GST_CLOCK_TIME_NONE || std::abs(qint64(m_dwNext) - from) > kAfreshNs) {
        m_dwNext = GstClockTime(std::max<qint64>(from, 0));
        m_echoLag.Interrupt();
        m_echoDrift.Restart();
    } else if (std::abs(qint64(m_dwNext) - from - m_llOff) > kSkipNs) {
        // The microphone skipped: its echo no longer lies where it lay.
        m_echoLag.Interrupt();
        m_echoDrift.Restart();
    }
    m_llOff = qint64(m_dwNext) - from;
    if (m_bPlaying)
        Draw(frames);
    const QByteArray heard = Mix(m_dwNext, frames, &m_bPlaying);
    m_count.heard = m_count.heard || heard.count('\0') < heard.size();
    m_count.playing = m_count.playing || m_bPlaying;
    GstBuffer* piece = gst_buffer_new_memdup(heard.constData(), gsize(heard.size()));
    GST_BUFFER_PTS(piece) = m_dwNext;
    GST_BUFFER_DURATION(piece) = GstClockTime(Nanoseconds(frames));
    m_dwNext += GstClockTime(Nanoseconds(frames));
    gst_pad_chain(m_pProbeInput, piece);
    FollowEcho(heard, microphone);
}

// The hand-over moves on from where it was by what was found, as the
// echo moved: what the canceller was handed stays in step with it. Each
// lag found also tells how fast the echo drifts, and between the steps the
// hand-over is drawn along with it (Draw): the steps are then rare, and
// the echo stays where the canceller learnt it, which it otherwise lets
// through now and then while the participant speaks as the echo slides.
void VoiceProcessing::FollowEcho(const QByteArray& heard, GstBuffer* microphone)
{
    GstMapInfo map;
    if (!gst_buffer_map(microphone, &map, GST_MAP_READ))
        return;
    const std::optional<qint64> later
        = m_echoLag.Add(reinterpret_cast<const qint16*>(heard.constData()),
            reinterpret_cast<const qint16*>(map.data),
            int(std::min<gsize>(map.size, gsize(heard.size())) / 2), kRate);
    gst_buffer_unmap(microphone, &map);
    if (const std::optional<qint64> lies = m_echoLag.TakeFound())
        m_echoDrift.Found(qint64(m_dwNext), *lies + m_llMoved);
    if (!later)
        return;
    // A step is where the echo jumped (the sink caught up with its stamps,
    // the microphone lost samples): the lags before it tell no drift.
    m_echoDrift.Jumped();
    Move(qint64(m_dwNext) - WithinPlayed(qint64(m_dwNext) - *later));
    // The drift drawn before the jump, which the hand-over keeps to from
    // here, through silences too: the next steps tell whether it held.
    const QString drift = m_echoDrift.Known()
        ? QStringLiteral("%1 ppm").arg(m_echoDrift.PerNs() * 1e6, 0, 'f', 0)
        : QStringLiteral("not known yet");
    qInfo().noquote() << "Media engine: the echo lies" << *later / qint64(GST_MSECOND)
                      << "ms further behind than the echo canceller was told; it is now told"
                      << m_llBehind / qint64(GST_MSECOND)
                      << "ms later than the pipeline's latency of"
                      << m_dwLatency.load() / GST_MSECOND << "ms says; its drift:" << drift;
}

void VoiceProcessing::Move(qint64 later)
{
    m_dwNext = GstClockTime(std::max<qint64>(qint64(m_dwNext) - later, 0));
    m_llBehind += later;
    m_llMoved += later;
}

// A few nanoseconds a piece, which shift what the canceller is handed by a
// sample now and then, as the echo shifts.
void VoiceProcessing::Draw(qint64 frames)
{
    m_fDrawCarry += double(Nanoseconds(frames)) * m_echoDrift.PerNs();
    const auto later = qint64(m_fDrawCarry);
    m_fDrawCarry -= double(later);
    Move(later);
}

// The room's delay the hand-over is told carries the microphone's
// recount, so it says nothing of where the sound played lies: where the
// speaker and the microphone share a clock that runs off the system's, it
// drifts on for the whole lesson while the echo stays put. A move is
// bounded by the newest sound played instead: never past its end, where
// nothing is played yet, nor further back than half of what is kept.
qint64 VoiceProcessing::WithinPlayed(qint64 next)
{
    QMutexLocker lock(&m_mutex);
    std::optional<qint64> newest;
    for (const QList<Piece>& pieces : qAsConst(m_played)) {
        if (pieces.isEmpty())
            continue;
        const Piece& last = pieces.last();
        const qint64 end = qint64(last.time) + Nanoseconds(last.samples.size() / 2);
        newest = std::max(newest.value_or(end), end);
    }
    return newest ? std::clamp(next, *newest - kKeptNs / 2, *newest) : next;
}

QByteArray VoiceProcessing::Mix(GstClockTime from, qint64 frames, bool* playing)
{
    QVector<qint32> sum(int(frames), 0);
    const qint64 to = qint64(from) + Nanoseconds(frames);
    *playing = false;
    QMutexLocker lock(&m_mutex);
    for (QList<Piece>& pieces : m_played) {
        for (const Piece& piece : qAsConst(pieces)) {
            const auto* samples = reinterpret_cast<const qint16*>(piece.samples.constData());
            const qint64 count = piece.samples.size() / 2;
            const qint64 offset = Frames(qint64(piece.time) - qint64(from));
            const qint64 first = std::max<qint64>(0, -offset);
            *playing = *playing || (first < count && offset + first < frames);
            for (qint64 i = first; i < count && offset + i < frames; ++i)
                sum[int(offset + i)] += samples[i];
        }
        while (!pieces.isEmpty()
            && qint64(pieces.first().time) + Nanoseconds(pieces.first().samples.size() / 2) <= to)
            pieces.removeFirst();
    }
    lock.unlock();
    QByteArray mixed(int(frames * 2), Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(mixed.data());
    for (int i = 0; i < int(frames); ++i)
        out[i] = qint16(std::clamp<qint32>(sum[i], -32768, 32767));
    return mixed;
}
