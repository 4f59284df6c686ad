#pragma once

#include <QtGlobal>

#include <gst/gst.h>

#include <array>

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
// it) restarts the count at the clock. A busy computer only ever makes
// pieces come late, now and then for a second or more: the device's drift
// is read from the pieces that came soonest, seconds apart, so that such
// waits neither move the count nor put the voice off its pitch. Attached
// to one pad of 16-bit sound; all of it runs on that pad's streaming
// thread.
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
    // The pipeline's running time at `pad`'s element; -1 before it runs.
    static qint64 RunningTime(GstPad* pad);

private:
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Restart();
    void TakeFormat(GstEvent* event);
    GstBuffer* Follow(GstPad* pad, GstBuffer* buffer);
    void Measure(qint64 lead, qint64 now);
    // Windows are numbered from the start; only the last kHistory are kept.
    struct Window
    {
        qint64 lead = 0; // of the piece that came soonest, the count unmoved
        qint64 at = 0; // when it came, on the pipeline's clock
    };
    const Window& At(int window) const;
    // How many windows together give one reading of the lead, and how many
    // windows apart the two readings lie that give the drift.
    int Group() const;
    int Span() const;
    // The soonest lead of the last `Group()` windows, brought forward to
    // `now` by the drift.
    qint64 Reading(qint64 now) const;
    double Drift() const;
    // Moves the count, and with it every lead, by `ns`.
    void Shift(qint64 ns);
    qint64 Duration(qint64 frames) const;
    GstBuffer* Mend(GstBuffer* buffer, qint64* frames);

    int m_nRate = 0; // 0 while the format is not one it mends
    int m_nBytesPerFrame = 0;
    int m_nChannels = 0;
    bool m_bStarted = false;
    qint64 m_dwNext = 0; // the next piece's time, ns
    // Each window, the piece that came soonest shows how far the count runs
    // ahead of the clock, delays on the way aside. Leads are kept as if the
    // count had never been moved (less m_dwShifted): they show the device
    // against the clock, whatever was mended since.
    static constexpr int kHistory = 20;
    qint64 m_dwWindowStart = 0;
    Window m_window;
    bool m_bWindowEmpty = true;
    std::array<Window, kHistory> m_aWindows {};
    int m_nWindows = 0; // measured since the start
    qint64 m_dwShifted = 0; // how far mends and jumps have moved the count, ns
    double m_fDrift = 0; // the lead the device gains on the clock, per ns
    double m_fPlanned = 0;
    double m_fCarry = 0; // planned for the pieces so far, not yet mended
};
