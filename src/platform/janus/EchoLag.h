#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

// How far behind what the echo canceller is handed its echo lies in the
// microphone. The canceller's filter reaches only some 40 ms behind what
// it is handed and finds no longer delay itself, while the sound server
// and the room hold the sound back by more than the pipeline tells (on a
// loopback of the sound server, 100 ms and more). The echo is a copy of
// what was heard, wave for wave; the participant's own voice, however
// alike in rhythm, is not: the two are compared at a few kHz.
class EchoLag
{
public:
    // Pieces of 16-bit mono sound at `rate`, of the same length: what was
    // handed over and the microphone's piece that came with it. Returns by
    // how many nanoseconds the hand-over should be made later (earlier if
    // negative) for the echo to lie well within the canceller's reach,
    // once most of the last few clear comparisons find it out of reach;
    // it then starts anew.
    std::optional<qint64> Add(const qint16* heard, const qint16* microphone, int frames, int rate);
    // The microphone or the hand-over skipped: what is kept no longer
    // lines up, and is not compared.
    void Interrupt();
    // How far behind what was handed over the echo lay (ns) at the last
    // comparison that found it clearly, once: none since.
    std::optional<qint64> TakeFound();

    // Within this the echo is left where it lies: each move costs the
    // canceller what it learnt, and on a starved machine the lag found
    // wanders by some ten milliseconds without the room changing.
    static constexpr qint64 kReachNs = 35000000;
    static constexpr qint64 kBehindNs = 15000000; // where the echo is put

private:
    std::optional<int> Lag() const;
    // The lag chosen from what the first `size` lags of `correlation`
    // tell, as an index into it.
    std::optional<int> Chosen(const std::vector<double>& correlation, int size) const;
    // How alike what was heard and the microphone are at each lag, from
    // the earliest looked at; none if nothing was heard.
    std::vector<double> Correlations() const;
    static double Trough(const std::vector<double>& correlation, int from, int to);
    double Cross(int lag) const;
    double SelfLikeness(int shift) const;
    // The lag the last few comparisons agree on, if they do.
    std::optional<int> Agreed() const;

    std::vector<float> m_heard; // at kRate, the newest last
    std::vector<float> m_microphone;
    double m_dHeardSum = 0;
    double m_dMicrophoneSum = 0;
    int m_nSummed = 0;
    int m_nAdded = 0; // samples since the last comparison
    std::vector<int> m_lags; // the last clear lags found, the newest last
    std::optional<qint64> m_found; // not yet taken
};
