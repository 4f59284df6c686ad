#include "platform/janus/EchoDrift.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Fewer lags, or lags over a shorter time, cannot tell a drift of a hundred
// parts per million from the lags' own wandering.
constexpr int kLeast = 20;
constexpr qint64 kLeastSpanNs = 60 * qint64(1000000000);
// Pairs closer in time than this tell the lags' wandering, not the drift.
constexpr qint64 kPairSpanNs = 20 * qint64(1000000000);
// A real device is a few hundred parts per million off its neighbour:
// whatever the lags say, the hand-over never runs faster than this.
constexpr double kMostPerNs = 0.001;

} // namespace

void EchoDrift::Found(qint64 at, qint64 lies)
{
    m_aBefore[size_t(m_nLags % kTakenBack)] = m_fPerNs;
    m_lags[size_t(m_nLags % kKept)] = Lag { at, lies };
    ++m_nLags;
    Fit();
}

void EchoDrift::Jumped()
{
    if (m_nLags > 0)
        m_fPerNs = m_aBefore[size_t(std::max(0, m_nLags - kTakenBack) % kTakenBack)];
    m_nLags = 0;
}

void EchoDrift::Fit()
{
    const int count = std::min(m_nLags, kKept);
    qint64 first = m_lags[0].at;
    qint64 last = first;
    for (int i = 0; i < count; ++i) {
        first = std::min(first, m_lags[size_t(i)].at);
        last = std::max(last, m_lags[size_t(i)].at);
    }
    if (count < kLeast || last - first < kLeastSpanNs)
        return;
    std::vector<double> slopes;
    slopes.reserve(size_t(count * count / 2));
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const Lag& a = m_lags[size_t(i)];
            const Lag& b = m_lags[size_t(j)];
            if (std::abs(b.at - a.at) >= kPairSpanNs)
                slopes.push_back(double(b.lies - a.lies) / double(b.at - a.at));
        }
    }
    if (slopes.empty())
        return;
    const auto middle = slopes.begin() + std::ptrdiff_t(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    m_fPerNs = std::clamp(*middle, -kMostPerNs, kMostPerNs);
    m_bKnown = true;
}
