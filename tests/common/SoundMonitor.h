#pragma once

#include <QString>

#include <gst/gst.h>

#include <atomic>

// What a sink of a sound server plays, heard from its monitor in pieces of
// 50 ms: how many pieces there were, how many held a tone (a peak of a
// tenth of full scale or more), the longest run of such pieces and the
// pieces without one, both since the last restart. Counted on the
// monitor's streaming thread; read on any.
class SoundMonitor
{
public:
    explicit SoundMonitor(const QString& sink);
    ~SoundMonitor();
    SoundMonitor(const SoundMonitor&) = delete;
    SoundMonitor& operator=(const SoundMonitor&) = delete;

    static constexpr int kPieceMs = 50;

    int Pieces() const { return m_dwPieces.load(); }
    int Heard() const { return m_dwHeard.load(); }
    // Both 0 until a restart asked for is taken.
    int LongestRun() const { return Restarted() ? m_dwLongest.load() : 0; }
    int Silent() const { return Restarted() ? m_dwSilent.load() : 0; }
    // The run and the silence are counted afresh from the next piece on.
    void Restart() { ++m_dwRestarts; }

private:
    static GstFlowReturn OnSample(GstElement* sink, gpointer self);
    void Take(const qint16* samples, int count);

    GstElement* m_pPipeline;
    // The streaming thread's:
    int m_nSamples = 0;
    int m_nPeak = 0;
    int m_nRun = 0;
    std::atomic<int> m_dwPieces { 0 };
    std::atomic<int> m_dwHeard { 0 };
    std::atomic<int> m_dwLongest { 0 };
    std::atomic<int> m_dwSilent { 0 };
    std::atomic<int> m_dwRestarts { 0 };
    std::atomic<int> m_dwRestartsTaken { 0 };
    bool Restarted() const { return m_dwRestartsTaken.load() == m_dwRestarts.load(); }
};
