#pragma once

#include <QtGlobal>

#include <gst/gst.h>

#include <atomic>

// A lossy, distant network played inside one connection, to try the engine
// under loss: a share of the RTP packets it sends and receives is dropped,
// and the RTCP it sends is held for a round trip, so that the far side
// measures one (a loopback has none, and a media server that measures none
// keeps nothing to resend). Installed before the connection negotiates; the
// hooks run on streaming threads.
class NetworkTrial
{
public:
    // `lossShare` from 0 to 1.
    NetworkTrial(GstElement* webrtc, double lossShare, int roundTripMs);
    NetworkTrial(const NetworkTrial&) = delete;
    NetworkTrial& operator=(const NetworkTrial&) = delete;

private:
    static void OnRtpPadAdded(GstElement* rtpbin, GstPad* pad, gpointer self);
    static GstPadProbeReturn OnRtpPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnRtcpPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    bool LoseNext();

    quint32 m_dwLossPer10k; // one packet in this many ten-thousandths
    int m_dwRoundTripMs;
    std::atomic<quint64> m_dwPackets { 0 };
};
