#include "platform/janus/EchoLag.h"

#include <cmath>
#include <cstdlib>

namespace {

// Compared at 4 kHz: what voices have in common lies below 2 kHz.
constexpr int kRate = 4000;
// Lags looked at, in samples: from 80 ms ahead to 300 ms behind. Less
// than the 400 ms of a syllable and its pause wide, so that a voice that
// repeats itself cannot pass for a lag a syllable longer.
constexpr int kEarliest = -kRate * 80 / 1000;
constexpr int kLatest = kRate * 300 / 1000;
// Half a second is compared, once a second.
constexpr int kCompared = kRate / 2;
constexpr int kKept = kCompared - kEarliest + kLatest;
constexpr int kEvery = kRate;
// Below this the echo is not clearly in the microphone (headphones, or
// nothing heard).
constexpr double kClear = 0.3;
// Two lags found in a row are the same within this many samples.
constexpr int kSame = kRate * 3 / 1000;

qint64 Nanoseconds(int samples)
{
    return qint64(samples) * 1000000000 / kRate;
}

} // namespace

std::optional<qint64> EchoLag::Add(
    const qint16* heard, const qint16* microphone, int frames, int rate)
{
    const int step = rate / kRate;
    for (int i = 0; i < frames; ++i) {
        m_dHeardSum += heard[i];
        m_dMicrophoneSum += microphone[i];
        if (++m_nSummed < step)
            continue;
        m_heard.push_back(float(m_dHeardSum / step));
        m_microphone.push_back(float(m_dMicrophoneSum / step));
        m_dHeardSum = m_dMicrophoneSum = 0;
        m_nSummed = 0;
        ++m_nAdded;
    }
    if (int(m_heard.size()) > kKept) {
        const auto old = int(m_heard.size()) - kKept;
        m_heard.erase(m_heard.begin(), m_heard.begin() + old);
        m_microphone.erase(m_microphone.begin(), m_microphone.begin() + old);
    }
    if (int(m_heard.size()) < kKept || m_nAdded < kEvery)
        return std::nullopt;
    m_nAdded = 0;
    const std::optional<int> lag = Lag();
    const bool confirmed = lag && m_lastLag && std::abs(*lag - *m_lastLag) <= kSame;
    m_lastLag = lag;
    if (!confirmed)
        return std::nullopt;
    const qint64 behind = Nanoseconds(*lag);
    if (behind >= 0 && behind <= kReachNs)
        return std::nullopt;
    Restart();
    return behind - kBehindNs;
}

std::optional<int> EchoLag::Lag() const
{
    // The same stretch of what was heard for every lag: nothing heard,
    // nothing to look for.
    const int first = -kEarliest;
    double heard = 0;
    for (int i = first; i < first + kCompared; ++i)
        heard += double(m_heard[i]) * m_heard[i];
    if (heard <= 0)
        return std::nullopt;
    // The microphone's energy over each lag's stretch, as a running sum.
    std::vector<double> energy(m_microphone.size() + 1, 0);
    for (std::size_t i = 0; i < m_microphone.size(); ++i)
        energy[i + 1] = energy[i] + double(m_microphone[i]) * m_microphone[i];
    int best = 0;
    double bestCorrelation = 0;
    for (int lag = kEarliest; lag <= kLatest; ++lag) {
        const double microphone = energy[first + lag + kCompared] - energy[first + lag];
        if (microphone <= 0)
            continue;
        const double correlation = std::abs(Cross(lag)) / std::sqrt(heard * microphone);
        if (correlation > bestCorrelation) {
            best = lag;
            bestCorrelation = correlation;
        }
    }
    if (bestCorrelation < kClear)
        return std::nullopt;
    return best;
}

// What was heard times the microphone `lag` samples later, summed over
// the stretch compared.
double EchoLag::Cross(int lag) const
{
    const int first = -kEarliest;
    const float* heard = m_heard.data() + first;
    const float* microphone = m_microphone.data() + first + lag;
    double cross = 0;
    for (int i = 0; i < kCompared; ++i)
        cross += double(heard[i]) * microphone[i];
    return cross;
}

void EchoLag::Restart()
{
    m_heard.clear();
    m_microphone.clear();
    m_lastLag.reset();
    m_nAdded = 0;
}
