#pragma once

#include <QMutex>
#include <QtGlobal>

#include <gst/gst.h>

// Where an audio sink plays the pieces it is given. A sink plays on without
// the small gaps and overlaps (up to its alignment threshold) that the
// jitter buffer and the concealment of lost packets leave between pieces
// on a jittered network, goes back to the stamps once they have stayed off
// for its discont wait, and where a piece comes too late to join the one
// before, plays it at its stamp: what it plays wanders tens of
// milliseconds off the stamps, and whatever must know what is heard (the
// echo canceller) follows it here. The sink's place for a piece is read
// once it has taken the piece, as the next piece passes: until then the
// piece is taken to keep the offset of the one before. Placed from the
// sink's streaming thread, just before the sink takes each piece; followed
// anew from any.
class SinkTimeline
{
public:
    struct Placed
    {
        qint64 time = -1; // running time the piece is played at, for now
        // The piece before: the running time it was taken to be played
        // at, and where it was played (both -1 when nothing was learnt).
        qint64 previousWas = -1;
        qint64 previousIs = -1;
    };

    SinkTimeline() = default;
    ~SinkTimeline();
    SinkTimeline(const SinkTimeline&) = delete;
    SinkTimeline& operator=(const SinkTimeline&) = delete;

    // From now on follows `sink`, which plays `rate` samples a second; a
    // sink that is not an audio sink (or none) plays pieces at their stamps.
    void Follow(GstElement* sink, int rate);
    // Where a piece of `frames` samples stamped to play at running time
    // `time` is played; `discont` where it follows a break in the stream.
    Placed Place(qint64 time, qint64 frames, bool discont);

private:
    // The sample the sink writes next, or -1 where it takes the next piece
    // at its stamp.
    qint64 NextSample() const;
    // The pipeline's clock time of the sink's own time `internal`.
    qint64 External(qint64 internal) const;

    QMutex m_mutex;
    GstElement* m_pSink = nullptr; // an audio sink, owned
    int m_nRate = 0;
    qint64 m_llOffset = 0; // the sink's sample, in ns, less the running time it plays
    bool m_bAnchored = false;
    // The piece the sink last took.
    qint64 m_llStamp = -1;
    qint64 m_llPlaced = -1;
    qint64 m_llFrames = 0;
    bool m_bAtStamp = false; // taken at its stamp
    qint64 m_llNextBefore = -1; // the sink's next sample before it took it
};
