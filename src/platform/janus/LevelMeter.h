#pragma once

#include <QtGlobal>

#include <gst/gst.h>

#include <atomic>

// The loudness that one GStreamer `level` element measured last. The
// element's measurements arrive as bus messages, which the pipeline's owner
// hands to Take() on the streaming thread that made them; readers on any
// thread see the latest. A measurement older than two intervals counts as
// silence: an element whose stream stopped measures nothing more.
class LevelMeter
{
public:
    LevelMeter() = default;
    LevelMeter(const LevelMeter&) = delete;
    LevelMeter& operator=(const LevelMeter&) = delete;

    // `level` (a `level` element, not owned) reports to this meter from now
    // on, at the interval set before or after.
    void Attach(GstElement* level);
    // Before the element attached goes.
    void Detach() { m_pElement.store(nullptr); }
    // 0 leaves the interval to the meter.
    void SetInterval(int intervalMs);
    // Root mean square of the last measurement, 0 (silence) to 1 (full
    // scale); 0 when it is out of date or there is none.
    float Level() const;

    // Hands a `level` element's measurement to the meter attached to its
    // element; false for any other message.
    static bool Take(GstMessage* message);

private:
    // What the element measures over until a caller asks for an interval.
    static constexpr int kDefaultIntervalMs = 100;

    std::atomic<GstElement*> m_pElement { nullptr }; // set on a streaming thread
    std::atomic<int> m_dwIntervalMs { kDefaultIntervalMs };
    std::atomic<float> m_fLevel { 0 };
    std::atomic<qint64> m_dwMeasuredMs { -1 }; // on the monotonic clock
};
