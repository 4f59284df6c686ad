#pragma once

#include <QtGlobal>

#include <gst/gst.h>

#include <atomic>

// Notices a received sound that is no longer heard while its packets still
// arrive: pieces that reach the sink later than their time are thrown away
// there, as are pieces that never come, and nothing else tells of it. A
// piece counts as heard when it reaches the sink no later than its time
// (its running time and the sink's latency) and a margin. Counting starts
// with the first piece heard, so that a sound still being set up is not
// taken for a lost one. Packets and pieces are counted on streaming
// threads; Stalled() is asked on the owner's.
class SoundWatch
{
public:
    SoundWatch() = default;
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;

    // Watches the packets that cross `rtp` and the pieces that reach
    // `sink` (a sink element), from now on.
    void WatchPackets(GstPad* rtp);
    void WatchSink(GstElement* sink);
    // The latency the sink plays its pieces with, from time to time.
    void SetSinkLatency(GstClockTime latency) { m_dwLatencyNs.store(latency); }

    // True when packets have arrived for `stallMs` and more, up to now
    // (`nowMs` on a monotonic clock), with no piece heard meanwhile.
    bool Stalled(qint64 nowMs, int stallMs);
    // How long it has been silent, as Stalled() last saw it.
    qint64 SilentMs() const { return m_dwSilentMs; }
    // The sound is set up anew: nothing counts until it is heard again.
    void Restart();

private:
    static GstPadProbeReturn OnPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnPiece(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    bool OnTime(GstPad* pad, GstBuffer* piece) const;

    std::atomic<quint64> m_dwPackets { 0 };
    std::atomic<quint64> m_dwHeard { 0 };
    std::atomic<GstClockTime> m_dwLatencyNs { 0 };
    // The owner's:
    quint64 m_dwPacketsSeen = 0;
    quint64 m_dwHeardSeen = 0;
    bool m_bArmed = false; // a piece was heard
    qint64 m_dwSilentSinceMs = 0;
    qint64 m_dwSilentMs = 0;
};
