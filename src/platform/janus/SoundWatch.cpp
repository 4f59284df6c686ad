#include "platform/janus/SoundWatch.h"

namespace {

// How much later than its time a piece may reach the sink and still be
// played, in part: a sink holds a little more than its latency.
constexpr GstClockTime kLateMarginNs = 100 * GST_MSECOND;

} // namespace

void SoundWatch::WatchPackets(GstPad* rtp)
{
    gst_pad_add_probe(rtp,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        &SoundWatch::OnPacket, this, nullptr);
}

void SoundWatch::WatchSink(GstElement* sink)
{
    GstPad* input = gst_element_get_static_pad(sink, "sink");
    if (!input)
        return;
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, &SoundWatch::OnPiece, this, nullptr);
    gst_object_unref(input);
}

GstPadProbeReturn SoundWatch::OnPacket(GstPad*, GstPadProbeInfo*, gpointer self)
{
    ++static_cast<SoundWatch*>(self)->m_dwPackets;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn SoundWatch::OnPiece(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* watch = static_cast<SoundWatch*>(self);
    if (watch->OnTime(pad, GST_PAD_PROBE_INFO_BUFFER(info)))
        ++watch->m_dwHeard;
    return GST_PAD_PROBE_OK;
}

// A piece without a time, or a sink without a clock, plays as it comes.
bool SoundWatch::OnTime(GstPad* pad, GstBuffer* piece) const
{
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return true;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const guint64 due = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(piece));
    gst_event_unref(event);
    GstElement* sink = gst_pad_get_parent_element(pad);
    GstClock* clock = sink ? gst_element_get_clock(sink) : nullptr;
    bool onTime = true;
    if (clock && GST_CLOCK_TIME_IS_VALID(due)) {
        const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(sink);
        onTime = now <= due + m_dwLatencyNs.load() + kLateMarginNs;
    }
    if (clock)
        gst_object_unref(clock);
    if (sink)
        gst_object_unref(sink);
    return onTime;
}

// Silence starts at the last look that found the sound heard or nothing
// arriving: a sender that paused and goes on is not a sound lost.
bool SoundWatch::Stalled(qint64 nowMs, int stallMs)
{
    const quint64 packets = m_dwPackets.load();
    const quint64 heard = m_dwHeard.load();
    const bool arriving = packets != m_dwPacketsSeen;
    const bool heardNow = heard != m_dwHeardSeen;
    m_dwPacketsSeen = packets;
    m_dwHeardSeen = heard;
    m_bArmed = m_bArmed || heardNow;
    if (!m_bArmed || heardNow || !arriving)
        m_dwSilentSinceMs = nowMs;
    m_dwSilentMs = nowMs - m_dwSilentSinceMs;
    return m_dwSilentMs >= stallMs;
}

void SoundWatch::Restart()
{
    m_dwHeardSeen = m_dwHeard.load();
    m_bArmed = false;
    m_dwSilentMs = 0;
}
