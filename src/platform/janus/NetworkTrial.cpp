#include "platform/janus/NetworkTrial.h"

#include <QByteArray>
#include <QDebug>

// The packets go as they cross the connection's RTP session: those sent
// after retransmissions are added, those received before the jitter
// buffer, retransmissions included.
NetworkTrial::NetworkTrial(GstElement* webrtc, const Conditions& conditions)
    : m_dwLossPer10k(quint32(qBound(0.0, conditions.lossShare, 1.0) * 10000))
    , m_dwRoundTripMs(qMax(0, conditions.roundTripMs))
    , m_dwJitterMs(qMax(0, conditions.jitterMs))
{
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (!rtpbin) {
        qWarning() << "Media engine: no RTP session to try the network in";
        return;
    }
    g_signal_connect(rtpbin, "pad-added", G_CALLBACK(&NetworkTrial::OnRtpPadAdded), this);
    gst_object_unref(rtpbin);
}

void NetworkTrial::OnRtpPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    const QByteArray name(GST_PAD_NAME(pad));
    const auto probe = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST);
    if (name.startsWith("send_rtp_src_"))
        gst_pad_add_probe(pad, probe, &NetworkTrial::OnRtpPacket, self, nullptr);
    else if (name.startsWith("recv_rtp_sink_"))
        gst_pad_add_probe(pad, probe, &NetworkTrial::OnReceivedRtp, self, nullptr);
    else if (name.startsWith("send_rtcp_src_"))
        gst_pad_add_probe(pad, probe, &NetworkTrial::OnRtcpPacket, self, nullptr);
}

namespace {

// A fixed sequence, the same in every run: what befalls a packet is chosen
// by a hash of its count.
quint64 Hash(quint64 count)
{
    quint64 x = count + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// One packet in this many is held by a stall.
constexpr quint64 kStallEvery = 20;

} // namespace

bool NetworkTrial::LoseNext()
{
    return Hash(m_dwPackets.fetch_add(1)) % 10000 < m_dwLossPer10k;
}

bool NetworkTrial::StallNext()
{
    if (m_dwJitterMs == 0)
        return false;
    const quint64 hash = Hash(m_dwPackets.load() ^ 0x5bd1e995ULL);
    if (hash % kStallEvery != 0)
        return false;
    g_usleep(gulong((hash >> 8) % quint64(2 * m_dwJitterMs)) * 1000);
    return true;
}

// A packet held by a stall is stamped with the time it now arrives, as
// those behind it are: the jitter buffer tells the network's delay by
// their stamps.
GstPadProbeReturn NetworkTrial::OnReceivedRtp(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* trial = static_cast<NetworkTrial*>(self);
    if (trial->StallNext() && (info->type & GST_PAD_PROBE_TYPE_BUFFER)) {
        GstBuffer* packet = GST_PAD_PROBE_INFO_BUFFER(info);
        GstElement* session = gst_pad_get_parent_element(pad);
        GstClock* clock = session ? gst_element_get_clock(session) : nullptr;
        if (clock && GST_BUFFER_DTS_IS_VALID(packet)) {
            packet = gst_buffer_make_writable(packet);
            GST_BUFFER_DTS(packet)
                = gst_clock_get_time(clock) - gst_element_get_base_time(session);
            GST_PAD_PROBE_INFO_DATA(info) = packet;
        }
        if (clock)
            gst_object_unref(clock);
        if (session)
            gst_object_unref(session);
    }
    return OnRtpPacket(pad, info, self);
}

GstPadProbeReturn NetworkTrial::OnRtpPacket(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* trial = static_cast<NetworkTrial*>(self);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
        return trial->LoseNext() ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    GstBufferList* list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
    for (guint i = gst_buffer_list_length(list); i > 0; --i) {
        if (trial->LoseNext())
            gst_buffer_list_remove(list, i - 1, 1);
    }
    GST_PAD_PROBE_INFO_DATA(info) = list;
    return gst_buffer_list_length(list) > 0 ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

// The session's own thread sends its reports: holding it is a slow way back.
GstPadProbeReturn NetworkTrial::OnRtcpPacket(GstPad*, GstPadProbeInfo*, gpointer self)
{
    g_usleep(gulong(static_cast<NetworkTrial*>(self)->m_dwRoundTripMs) * 1000);
    return GST_PAD_PROBE_OK;
}
