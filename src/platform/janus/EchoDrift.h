#pragma once

#include <QtGlobal>

#include <array>

// How fast the echo drifts against what the echo canceller is handed. Where
// the speaker and the microphone run on clocks of their own, the echo moves
// against the microphone's samples by a few hundred parts per million,
// some 20 ms every two minutes: out of the canceller's reach, unless the
// hand-over follows. Each lag found (EchoLag) is rough, off by some
// milliseconds and now and then by a syllable; where the lags of the last
// two minutes lie is not, once a line is put through them that no few
// stray ones can tilt (the median of the slopes between pairs). Fed and
// read on one thread.
class EchoDrift
{
public:
    // At running time `at` (ns) the echo was found to lie `lies` ns behind
    // where the hand-over would put it, had it never been moved.
    void Found(qint64 at, qint64 lies);
    // What was found no longer lines up (the microphone skipped): found
    // afresh, while the drift found so far holds.
    void Restart() { m_nLags = 0; }
    // The echo jumped a few lags ago (it is found out of reach only once a
    // few lags agree): found afresh, with the drift found before the jump.
    void Jumped();
    // Whether enough was found to tell the drift.
    bool Known() const { return m_bKnown; }
    // The ns the echo moves later per ns; 0 until known.
    double PerNs() const { return m_fPerNs; }

private:
    void Fit();

    struct Lag
    {
        qint64 at = 0;
        qint64 lies = 0;
    };
    static constexpr int kKept = 120;
    std::array<Lag, kKept> m_lags {};
    int m_nLags = 0;
    bool m_bKnown = false;
    double m_fPerNs = 0;
    // The drift as it was found before each of the last few lags.
    static constexpr int kTakenBack = 5;
    std::array<double, kTakenBack> m_aBefore {};
};
