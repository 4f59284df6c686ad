/*
 * Listens to a sink's monitor through a GStreamer pipeline and judges the sound piece by piece.
 * The constructor starts the pipeline, whose buffers reach Take through OnSample. A restart is
 * only requested by raising a counter; Take does the clearing when the next buffer arrives.
 */
#include "SoundMonitor.h"

#include "AppSinkSamples.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kRate = 48000;
// 48000 * 50 / 1000 = 2400 samples a piece.
constexpr int kPieceSamples = kRate * SoundMonitor::kPieceMs / 1000;
constexpr int kTone = 32768 / 10;

} // namespace

SoundMonitor::SoundMonitor(const QString& sink)
    : m_pPipeline(gst_parse_launch(
        QStringLiteral("pulsesrc device=%1.monitor ! audioconvert ! audioresample ! "
                       "audio/x-raw,format=S16LE,rate=%2,channels=1 ! "
                       "appsink name=heard emit-signals=true sync=false")
            .arg(sink)
            .arg(kRate)
            .toUtf8()
            .constData(),
        nullptr))
{
    if (!m_pPipeline)
        return;
    GstElement* heard = gst_bin_get_by_name(GST_BIN(m_pPipeline), "heard");
    g_signal_connect(heard, "new-sample", G_CALLBACK(&SoundMonitor::OnSample), this);
    gst_object_unref(heard);
    gst_element_set_state(m_pPipeline, GST_STATE_PLAYING);
}

SoundMonitor::~SoundMonitor()
{
    if (!m_pPipeline)
        return;
    // Stops the streaming before the object goes, as the callback holds a bare pointer to it.
    gst_element_set_state(m_pPipeline, GST_STATE_NULL);
    gst_object_unref(m_pPipeline);
}

GstFlowReturn SoundMonitor::OnSample(GstElement* sink, gpointer self)
{
    return nvclass::test::PullSamples(sink, [self](const qint16* samples, int count) {
        static_cast<SoundMonitor*>(self)->Take(samples, count);
    });
}

void SoundMonitor::Take(const qint16* samples, int count)
{
    const int restarts = m_dwRestarts.load();
    if (restarts != m_dwRestartsTaken.load()) {
        m_nRun = 0;
        m_dwLongest.store(0);
        m_dwSilent.store(0);
        // Marked as taken only after the clearing: until then readers get 0 instead of the old
        // counts.
        m_dwRestartsTaken.store(restarts);
    }
    for (int i = 0; i < count; ++i) {
        m_nPeak = std::max(m_nPeak, std::abs(int(samples[i])));
        // Pieces need not line up with buffers: an unfinished one carries over to the next call.
        if (++m_nSamples < kPieceSamples)
            continue;
        const bool tone = m_nPeak >= kTone;
        m_nRun = tone ? m_nRun + 1 : 0;
        m_dwLongest.store(std::max(m_dwLongest.load(), m_nRun));
        m_dwSilent += !tone;
        m_dwHeard += tone;
        ++m_dwPieces;
        m_nSamples = 0;
        m_nPeak = 0;
    }
}
