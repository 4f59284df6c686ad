#pragma once

#include <gst/gst.h>

#include <atomic>

// What one WebRTC connection does against packet loss, besides the sender's
// regular key frames and the sound's in-band redundancy:
// - every stream received asks for what it lost (NACK); the video sent
//   resends what the other side asks for, in a retransmission stream where
//   both offer one, and the sound sent offers none: the media server drops
//   a sound retransmission stream, so the sound's redundancy and
//   concealment are what mend it;
// - a received picture with a part missing is not shown: its depayloader
//   waits for the next key frame and asks the sender for one at once, as a
//   picture loss (PLI), which the media server passes on to the sender;
// - lost sound is rebuilt from the redundancy the next packet carries, else
//   concealed, a packet's length for each packet lost;
// - reports go often enough for the media server to know the round trip
//   (it keeps packets to resend only then) and for requests to go at once,
//   each with the video's block first: the server files a report under the
//   stream of its first block, and the round trip of the video is the one
//   that counts.
// Installed on a webrtcbin before it negotiates; the hooks run on streaming
// threads.
class LossRecovery
{
public:
    explicit LossRecovery(GstElement* webrtc);
    LossRecovery(const LossRecovery&) = delete;
    LossRecovery& operator=(const LossRecovery&) = delete;

    // A received stream, webrtcbin's `pad`, before `decoder` is given it.
    void Receive(GstPad* pad, GstElement* decoder);

private:
    static void AskForLost(GObject* transceiver, bool video);
    static void OnNewTransceiver(GstElement* webrtc, GObject* transceiver, gpointer self);
    static void OnPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);
    static GstPadProbeReturn KindByFormat(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static void OnNewSsrc(GstElement* rtpbin, guint session, guint ssrc, gpointer self);
    static void OnRtpPadAdded(GstElement* rtpbin, GstPad* pad, gpointer self);
    static GstPadProbeReturn VideoReportFirst(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static void OnDecoderElement(GstBin* decoder, GstBin* bin, GstElement* element, gpointer self);
    static GstPadProbeReturn AsPictureLoss(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn ConcealWholePackets(
        GstPad* pad, GstPadProbeInfo* info, gpointer self);

    std::atomic<guint32> m_dwVideoSsrc { 0 }; // of the video received; 0 before it
};
