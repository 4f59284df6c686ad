#include "platform/janus/EchoLag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Compared at 4 kHz: what voices have in common lies below 2 kHz.
constexpr int kRate = 4000;
// Lags looked at first, in samples: from 80 ms ahead to 300 ms behind,
// about the length of a syllable and its pause: a voice that repeats
// itself may still match a syllable later (see kNear).
constexpr int kEarliest = -kRate * 80 / 1000;
constexpr int kNearest = kRate * 300 / 1000;
// Where nothing clear lies there, or the likeness goes on rising past its
// end, the echo lies further behind: looked for as far as the hand-over is
// ever moved. An echo more than a syllable off is then found at once,
// rather than taken at the slope by the end, a syllable's length at a time
// and back; at the far end of that, nothing is taken.
constexpr int kLatest = kRate * 1000 / 1000;
// Half a second is compared, once a second.
constexpr int kCompared = kRate / 2;
constexpr int kKept = kCompared - kEarliest + kLatest;
constexpr int kEvery = kRate;
// Below this the echo is not clearly in the microphone (headphones, or
// nothing heard).
constexpr double kClear = 0.3;
// The lag is taken from the last few clear comparisons, once most of them
// agree on it within this many samples: on a starved machine the lag of
// one comparison wanders by some ten milliseconds, and two in a row were
// seen to agree on a lag that the next ones no longer found.
constexpr int kSame = kRate * 8 / 1000;
constexpr std::size_t kLooked = 5;
constexpr std::size_t kAgreeing = 3;
// A voice that repeats itself within what is compared (a chant, a tone
// in even syllables) matches its echo a syllable later as well, about as
// closely: a match within reach that comes this near the best one holds,
// or the hand-over would run off a syllable at a time.
constexpr double kNear = 0.8;
// ... once a pause lies between the two, where the likeness falls below
// this share of the lesser: the shoulder of a syllable just out of reach
// comes as near, and is no match of its own.
constexpr double kDip = 0.75;
// A voice growing louder (a phrase's start, the sender's level control
// catching up) matches its echo a syllable later better than the echo
// itself, by as much as it grew: the later stretch of the microphone holds
// the louder echo. Where what was heard is this alike to itself a
// syllable on, the two matches cannot be told apart, and the one within
// reach holds, however much weaker.
constexpr double kRepeats = 0.6;
// Half the span over which a tone's likeness is taken at its most: a
// voice's wave repeats within 16 ms.
constexpr int kSwing = kRate * 8 / 1000;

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
    // A comparison the own voice blurred tells nothing either way.
    const std::optional<int> lag = Lag();
    if (!lag)
        return std::nullopt;
    m_found = Nanoseconds(*lag);
    m_lags.push_back(*lag);
    if (m_lags.size() > kLooked)
        m_lags.erase(m_lags.begin());
    const std::optional<int> agreed = Agreed();
    if (!agreed)
        return std::nullopt;
    const qint64 behind = Nanoseconds(*agreed);
    if (behind >= 0 && behind <= kReachNs)
        return std::nullopt;
    Interrupt();
    return behind - kBehindNs;
}

std::optional<int> EchoLag::Agreed() const
{
    if (m_lags.size() < kAgreeing)
        return std::nullopt;
    std::vector<int> lags = m_lags;
    std::sort(lags.begin(), lags.end());
    const int median = lags[lags.size() / 2];
    const auto agreeing = std::count_if(
        lags.begin(), lags.end(), [median](int lag) { return std::abs(lag - median) <= kSame; });
    if (std::size_t(agreeing) < kAgreeing)
        return std::nullopt;
    return median;
}

std::optional<int> EchoLag::Lag() const
{
    const std::vector<double> correlation = Correlations();
    if (correlation.empty())
        return std::nullopt;
    const int nearest = kNearest - kEarliest + 1;
    const std::optional<int> near = Chosen(correlation, nearest);
    const auto begin = correlation.begin();
    const double beyond = *std::max_element(begin + nearest, begin + nearest + 2 * kSwing);
    if (near && beyond <= *std::max_element(begin, begin + nearest))
        return *near + kEarliest;
    const int size = int(correlation.size());
    const std::optional<int> far = Chosen(correlation, size);
    if (far && *far < size - kSwing)
        return *far + kEarliest;
    return std::nullopt;
}

std::optional<int> EchoLag::Chosen(const std::vector<double>& correlation, int size) const
{
    const auto top = [&correlation](int from, int to) {
        const auto begin = correlation.begin();
        return int(std::max_element(begin + from, begin + to) - begin);
    };
    const int best = top(0, size);
    if (correlation[best] < kClear)
        return std::nullopt;
    // A steady sound (a program's tone) is about as alike at every lag:
    // where its echo lies is not told.
    if (Trough(correlation, -1, size) >= kDip * correlation[best])
        return std::nullopt;
    const int reach = int(kReachNs * kRate / 1000000000);
    const int within = top(-kEarliest, -kEarliest + reach + 1);
    const bool apart = Trough(correlation, std::min(within, best), std::max(within, best))
        < kDip * correlation[within];
    const bool near = correlation[within] >= kNear * correlation[best];
    const bool alike = apart && !near && SelfLikeness(std::abs(best - within)) >= kRepeats;
    return apart && (near || alike) ? within : best;
}

// How alike what was heard is to itself `shift` samples on, over the
// stretch compared. A tone's likeness swings with its wave from shift to
// shift: the most of a few milliseconds around it is taken.
double EchoLag::SelfLikeness(int shift) const
{
    const float* heard = m_heard.data() - kEarliest;
    double early = 0;
    for (int i = 0; i < kCompared; ++i)
        early += double(heard[i]) * heard[i];
    double most = 0;
    for (int at = std::max(1, shift - kSwing); at <= std::min(kLatest, shift + kSwing); ++at) {
        double cross = 0;
        double late = 0;
        for (int i = 0; i < kCompared; ++i) {
            cross += double(heard[i]) * heard[i + at];
            late += double(heard[i + at]) * heard[i + at];
        }
        if (early > 0 && late > 0)
            most = std::max(most, std::abs(cross) / std::sqrt(early * late));
    }
    return most;
}

std::vector<double> EchoLag::Correlations() const
{
    // The same stretch of what was heard for every lag: nothing heard,
    // nothing to look for.
    const int first = -kEarliest;
    double heard = 0;
    for (int i = first; i < first + kCompared; ++i)
        heard += double(m_heard[i]) * m_heard[i];
    if (heard <= 0)
        return {};
    // The microphone's energy over each lag's stretch, as a running sum.
    std::vector<double> energy(m_microphone.size() + 1, 0);
    for (std::size_t i = 0; i < m_microphone.size(); ++i)
        energy[i + 1] = energy[i] + double(m_microphone[i]) * m_microphone[i];
    std::vector<double> correlation(kLatest - kEarliest + 1, 0);
    for (int lag = kEarliest; lag <= kLatest; ++lag) {
        const double microphone = energy[first + lag + kCompared] - energy[first + lag];
        if (microphone > 0)
            correlation[lag - kEarliest] = std::abs(Cross(lag)) / std::sqrt(heard * microphone);
    }
    return correlation;
}

// The lowest the likeness falls strictly between two lags. A tone's
// likeness swings with its wave from lag to lag, so the most of a few
// milliseconds is what is looked at.
double EchoLag::Trough(const std::vector<double>& correlation, int from, int to)
{
    double trough = std::numeric_limits<double>::max();
    for (int middle = from + kSwing + 1; middle + kSwing < to; ++middle) {
        const auto window = correlation.begin() + middle - kSwing;
        trough = std::min(trough, *std::max_element(window, window + 2 * kSwing + 1));
    }
    return trough;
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

std::optional<qint64> EchoLag::TakeFound()
{
    return std::exchange(m_found, std::nullopt);
}

void EchoLag::Interrupt()
{
    m_heard.clear();
    m_microphone.clear();
    m_lags.clear();
    m_dHeardSum = m_dMicrophoneSum = 0;
    m_nSummed = 0;
    m_nAdded = 0;
}
