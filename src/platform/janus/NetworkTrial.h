#pragma once

#include <QtGlobal>

#include <gst/gst.h>

#include <atomic>

// A lossy, distant, uneven network played inside one connection, to try the
// engine under loss: a share of the RTP packets it sends and receives is
// dropped, the RTCP it sends is held for a round trip, so that the far side
// measures one (a loopback has none, and a media server that measures none
// keeps nothing to resend), and what it receives stalls now and then, as a
// busy wireless link does, the packets behind a stall arriving at once.
// Installed before the connection negotiates; the hooks run on streaming
// threads.
class NetworkTrial
{
public:
    struct Conditions
    {
        double lossShare = 0; // from 0 to 1
        int roundTripMs = 0;
        int jitterMs = 0; // what a stall holds the packets, on average
    };

    NetworkTrial(GstElement* webrtc, const Conditions& conditions);
    NetworkTrial(const NetworkTrial&) = delete;
    NetworkTrial& operator=(const NetworkTrial&) = delete;

private:
    static void OnRtpPadAdded(GstElement* rtpbin, GstPad* pad, gpointer self);
    static GstPadProbeReturn OnRtpPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnReceivedRtp(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnRtcpPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    bool LoseNext();
    // Holds the receiving thread for a stall, if one falls on this packet.
    bool StallNext();

    quint32 m_dwLossPer10k; // one packet in this many ten-thousandths
    int m_dwRoundTripMs;
    int m_dwJitterMs;
    std::atomic<quint64> m_dwPackets { 0 };
};
