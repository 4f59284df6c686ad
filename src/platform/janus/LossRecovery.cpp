#include "platform/janus/LossRecovery.h"

#include <QByteArray>

#include <algorithm>
#include <initializer_list>

namespace {

// The media of one connection, for the share of it that reports take.
constexpr double kSessionBitsPerSecond = 1000000;
// Reports at least this often (the session's default is every 5 s).
constexpr guint64 kReportIntervalNs = GST_SECOND;
// What Opus can conceal at the least.
constexpr GstClockTime kShortestOpusFrameNs = 2500 * GST_USECOND;

bool Has(gpointer object, const char* property)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(object), property) != nullptr;
}

// RTCP: a report's count of blocks sits in its first byte, its length in
// 32-bit words less one in its third and fourth; the blocks of 24 bytes
// follow the sender's id (a receiver report) or its 20 bytes of sender
// information (a sender report).
constexpr int kReportBlockBytes = 24;
constexpr quint8 kSenderReport = 200;
constexpr quint8 kReceiverReport = 201;

quint32 ReadWord(const guint8* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

// Puts the block about `ssrc` first in each report of the compound packet.
void BlockFirst(guint8* data, gsize size, quint32 ssrc)
{
    for (gsize offset = 0; offset + 8 <= size;) {
        guint8* packet = data + offset;
        const gsize length = (gsize(ReadWord(packet) & 0xffff) + 1) * 4;
        if (offset + length > size)
            return;
        const quint8 type = packet[1];
        const int blocks = packet[0] & 0x1f;
        const gsize first = type == kSenderReport ? 28 : 8;
        if ((type == kSenderReport || type == kReceiverReport)
            && first + gsize(blocks) * kReportBlockBytes <= length) {
            guint8* block0 = packet + first;
            for (int nth = 1; nth < blocks; ++nth) {
                guint8* block = block0 + nth * kReportBlockBytes;
                if (ReadWord(block) == ssrc) {
                    std::swap_ranges(block0, block0 + kReportBlockBytes, block);
                    break;
                }
            }
        }
        offset += length;
    }
}

} // namespace

LossRecovery::LossRecovery(GstElement* webrtc)
{
    g_signal_connect(
        webrtc, "on-new-transceiver", G_CALLBACK(&LossRecovery::OnNewTransceiver), this);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(&LossRecovery::OnPadAdded), this);
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin)
        return;
    g_signal_connect(rtpbin, "on-new-ssrc", G_CALLBACK(&LossRecovery::OnNewSsrc), this);
    g_signal_connect(rtpbin, "pad-added", G_CALLBACK(&LossRecovery::OnRtpPadAdded), this);
    gst_object_unref(rtpbin);
}

void LossRecovery::AskForLost(GObject* transceiver, bool video)
{
    if (Has(transceiver, "do-nack"))
        g_object_set(transceiver, "do-nack", gboolean(video), nullptr);
}

// Every stream received asks for what it lost: webrtcbin (1.22) sets each
// received stream's jitter buffer from every transceiver of the bundle in
// turn, the last one winning, so a sound that asked for nothing would keep
// the video from asking too. The media server offers no retransmission
// stream for sound, so the sound's requests cost next to nothing.
void LossRecovery::OnNewTransceiver(GstElement*, GObject* transceiver, gpointer)
{
    AskForLost(transceiver, true);
}

// A sound sent offers no retransmission stream: the media server drops
// every packet of one. The stream is of no kind until the far side answers
// (its pad is requested without a format); its format tells, on its way to
// the pad, before the offer it lets be made.
void LossRecovery::OnPadAdded(GstElement*, GstPad* pad, gpointer)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SINK)
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &LossRecovery::KindByFormat,
            nullptr, nullptr);
}

GstPadProbeReturn LossRecovery::KindByFormat(GstPad* pad, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GObject* transceiver = nullptr;
    if (Has(pad, "transceiver"))
        g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver && caps && gst_caps_get_size(caps) > 0) {
        const char* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        AskForLost(transceiver, g_strcmp0(media, "video") == 0);
    }
    if (transceiver)
        g_object_unref(transceiver);
    // A stream keeps its kind: the first format is all it takes.
    return GST_PAD_PROBE_REMOVE;
}

void LossRecovery::OnNewSsrc(GstElement* rtpbin, guint session, guint, gpointer)
{
    GObject* rtpSession = nullptr;
    g_signal_emit_by_name(rtpbin, "get-internal-session", session, &rtpSession);
    if (!rtpSession)
        return;
    g_object_set(rtpSession, "bandwidth", kSessionBitsPerSecond, "rtcp-min-interval",
        kReportIntervalNs, nullptr);
    g_object_unref(rtpSession);
}

void LossRecovery::OnRtpPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    if (QByteArray(GST_PAD_NAME(pad)).startsWith("send_rtcp_src_"))
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER, &LossRecovery::VideoReportFirst, self, nullptr);
}

GstPadProbeReturn LossRecovery::VideoReportFirst(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    const guint32 video = static_cast<LossRecovery*>(self)->m_dwVideoSsrc.load();
    if (video == 0)
        return GST_PAD_PROBE_OK;
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        BlockFirst(map.data, map.size, video);
        gst_buffer_unmap(buffer, &map);
    }
    return GST_PAD_PROBE_OK;
}

void LossRecovery::Receive(GstPad* pad, GstElement* decoder)
{
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
        const GstStructure* stream = gst_caps_get_structure(caps, 0);
        guint ssrc = 0;
        if (g_strcmp0(gst_structure_get_string(stream, "media"), "video") == 0
            && gst_structure_get_uint(stream, "ssrc", &ssrc))
            m_dwVideoSsrc = ssrc;
        gst_caps_unref(caps);
    }
    g_signal_connect(
        decoder, "deep-element-added", G_CALLBACK(&LossRecovery::OnDecoderElement), this);
}

void LossRecovery::OnDecoderElement(GstBin*, GstBin*, GstElement* element, gpointer self)
{
    for (const char* property : { "wait-for-keyframe", "request-keyframe", "use-inband-fec", "plc" }) {
        if (Has(element, property))
            g_object_set(element, property, TRUE, nullptr);
    }
    GstPad* sink = gst_element_get_static_pad(element, "sink");
    if (Has(element, "request-keyframe"))
        gst_pad_add_probe(
            sink, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &LossRecovery::AsPictureLoss, self, nullptr);
    if (Has(element, "use-inband-fec"))
        gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
            &LossRecovery::ConcealWholePackets, self, nullptr);
    gst_object_unref(sink);
}

// The jitter buffer tells of each lost packet with a gap of the time it
// guesses the packet took, and when many are found missing at once after
// a stall, or the guess runs out at the end of a run, that is a sliver of
// the packet's 20 ms. Opus conceals nothing shorter than its shortest
// frame and then leaves that packet's place in its decoder's count unfilled
// for good: every piece after comes out stamped one packet earlier than its
// time. After enough such gaps the sound is all too late to be played, and
// the speaker stays silent while the packets arrive (it did after 45 s of
// 5 % loss with 100 +- 100 ms of jitter, and at once after a stalled start).
// A gap of unknown length is concealed with the length of the packet before.
GstPadProbeReturn LossRecovery::ConcealWholePackets(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_GAP)
        return GST_PAD_PROBE_OK;
    GstClockTime start = GST_CLOCK_TIME_NONE;
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    gst_event_parse_gap(event, &start, &duration);
    if (!GST_CLOCK_TIME_IS_VALID(duration) || duration >= kShortestOpusFrameNs)
        return GST_PAD_PROBE_OK;
    GstEvent* whole = gst_event_new_gap(start, GST_CLOCK_TIME_NONE);
    gst_event_set_seqnum(whole, gst_event_get_seqnum(event));
    GST_PAD_PROBE_INFO_DATA(info) = whole;
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

// The depayloader asks for a full intra refresh (FIR), which the media
// server drops when it comes from a peer that only receives; a picture loss
// indication (PLI) is what a lost picture calls for, and the server passes
// it on.
GstPadProbeReturn LossRecovery::AsPictureLoss(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    const GstStructure* request = gst_event_get_structure(event);
    if (!request || !gst_structure_has_name(request, "GstForceKeyUnit"))
        return GST_PAD_PROBE_OK;
    GstStructure* pictureLoss = gst_structure_copy(request);
    gst_structure_set(pictureLoss, "all-headers", G_TYPE_BOOLEAN, FALSE, nullptr);
    GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM, pictureLoss);
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}
