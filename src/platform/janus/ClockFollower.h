#pragma once

#include <QtGlobal>

#include <gst/gst.h>

// Keeps a live sound whose device runs on its own clock in step with the
// pipeline's clock. A sound server's clock drifts against the system's by
// some hundred parts per million; left alone, a device that runs fast piles
// up samples in front of the mixer, which takes them at the pipeline's pace,
// until the device's buffer overflows and then keeps overflowing, and one
// that runs slow falls further behind until its source skips ahead. The
// follower stamps each piece by its samples from where the stream began,
// watches how far that runs from the pipeline's clock, and takes out or
// adds the odd sample, stretching or squeezing the piece slightly, to keep
// the two together; a jump too large to mend smoothly (samples lost before
// it) restarts the count at the clock. Attached to one pad of 16-bit sound;
// all of it runs on that pad's streaming thread.
class ClockFollower
{
public:
    ClockFollower() = default;
    ClockFollower(const ClockFollower&) = delete;
    ClockFollower& operator=(const ClockFollower&) = delete;

    // Follows the sound that passes `pad` from now on, each new stream
    // afresh.
    void Attach(GstPad* pad);
    // Tells the device sources in `source` (an element or a bin) to leave
    // their timing alone: their own mending of the drift drops whole
    // buffers, the follower's does not.
    static void LeaveTimingToFollower(GstElement* source);

private:
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Restart();
    void TakeFormat(GstEvent* event);
    GstBuffer* Follow(GstPad* pad, GstBuffer* buffer);
    // The pipeline's running time at `pad`'s element; -1 before it runs.
    static qint64 RunningTime(GstPad* pad);
    void Measure(qint64 lead, qint64 now);
    qint64 Duration(qint64 frames) const;
    GstBuffer* Mend(GstBuffer* buffer, qint64* frames);

    int m_nRate = 0; // 0 while the format is not one it mends
    int m_nBytesPerFrame = 0;
    int m_nChannels = 0;
    bool m_bStarted = false;
    qint64 m_dwNext = 0; // the next piece's time, ns
    // Each window, the piece that came soonest shows how far the count runs
    // ahead of the clock, delays on the way aside.
    qint64 m_dwWindowStart = 0;
    qint64 m_dwWindowLead = 0;
    bool m_bWindowEmpty = true;
    bool m_bSettled = false; // past the first window
    // In frames a window: taken out (> 0) or added (< 0).
    double m_fDriftPerWindow = 0;
    double m_fPlanned = 0;
    double m_fCarry = 0; // planned for the pieces so far, not yet mended
};
