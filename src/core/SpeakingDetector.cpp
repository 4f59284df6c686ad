#include "core/SpeakingDetector.h"

#include "core/ClassroomTypes.h"

#include <algorithm>
#include <numeric>

int SpeakingDetector::AddLevel(double level)
{
    const int percent = int(std::clamp(level, 0.0, 1.0) * 100);
    m_dwCurPeak = std::max(m_dwCurPeak, percent);
    return percent;
}

SpeakingDetector::Report SpeakingDetector::EndPeriod(int actionStatus)
{
    m_ring[std::size_t(m_dwIndex)] = m_dwCurPeak;
    m_dwIndex = (m_dwIndex + 1) % int(m_ring.size());
    m_dwCurPeak = 0;
    Report report = ReportNone;
    if (RingSum() > kSpeakingSum) {
        if (actionStatus & ActionMicOff)
            report = ReportSpeaking;
        m_bSpeaking = true;
    } else if (m_bSpeaking) {
        m_bSpeaking = false;
        if (actionStatus & ActionMicOn)
            report = ReportSilent;
    }
    return report;
}

int SpeakingDetector::RingSum() const
{
    return std::accumulate(m_ring.begin(), m_ring.end(), 0);
}
