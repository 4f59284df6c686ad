#include "platform/janus/SinkTimeline.h"

#include <QMutexLocker>

#include <gst/audio/audio.h>

SinkTimeline::~SinkTimeline()
{
    if (m_pSink)
        gst_object_unref(m_pSink);
}

void SinkTimeline::Follow(GstElement* sink, int rate)
{
    GstElement* followed = sink && GST_IS_AUDIO_BASE_SINK(sink)
        ? GST_ELEMENT(gst_object_ref(sink))
        : nullptr;
    QMutexLocker lock(&m_mutex);
    if (m_pSink)
        gst_object_unref(m_pSink);
    m_pSink = followed;
    m_nRate = rate;
    m_bAnchored = false;
    m_llStamp = -1;
}

qint64 SinkTimeline::NextSample() const
{
    GstAudioBaseSink* sink = GST_AUDIO_BASE_SINK(m_pSink);
    GST_OBJECT_LOCK(sink);
    const guint64 next = sink->next_sample;
    GST_OBJECT_UNLOCK(sink);
    return next == guint64(-1) ? -1 : qint64(next);
}

// The sink keeps to the pipeline's clock by moving its calibration against
// it (clock slaving): a sample's time is read back through it, so that what
// was moved for the clock is not taken for a move of what is played.
qint64 SinkTimeline::External(qint64 internal) const
{
    GstClock* clock = GST_AUDIO_BASE_SINK(m_pSink)->provided_clock;
    GstClockTime cinternal = 0;
    GstClockTime cexternal = 0;
    GstClockTime num = 1;
    GstClockTime denom = 1;
    gst_clock_get_calibration(clock, &cinternal, &cexternal, &num, &denom);
    return gst_clock_adjust_with_calibration(
        clock, GstClockTime(internal), cinternal, cexternal, num, denom);
}

SinkTimeline::Placed SinkTimeline::Place(qint64 time, qint64 frames, bool discont)
{
    QMutexLocker lock(&m_mutex);
    Placed placed;
    placed.time = time;
    if (!m_pSink || time < 0 || frames <= 0)
        return placed;
    const qint64 next = NextSample();
    // Where the sink wrote the piece before, now that it has taken it (it
    // took none where its next sample did not move).
    if (m_llStamp >= 0 && next >= 0 && next != m_llNextBefore) {
        const qint64 start = External((next - m_llFrames) * qint64(GST_SECOND) / m_nRate);
        if (m_bAtStamp) {
            m_llOffset = start - m_llStamp;
            m_bAnchored = true;
        }
        if (m_bAnchored) {
            placed.previousWas = m_llPlaced;
            placed.previousIs = start - m_llOffset;
            m_llPlaced = placed.previousIs;
        }
    }
    if (m_llStamp >= 0 && m_llPlaced >= 0 && !discont && next >= 0)
        placed.time = time + (m_llPlaced - m_llStamp);
    m_bAtStamp = discont || next < 0;
    m_llStamp = time;
    m_llPlaced = placed.time;
    m_llFrames = frames;
    m_llNextBefore = next;
    return placed;
}
