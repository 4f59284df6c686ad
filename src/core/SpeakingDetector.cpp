/*
 * Turns microphone buffers into reports on whether the user speaks. AddLevel adds each buffer to
 * the current slice, and full slices put their peak into a ring whose sum starts speech; quiet or
 * missing audio ends it. EndPeriod compares that state with the last report and the room's view,
 * and Stop resets the measurement. The class takes no lock, so these calls must not overlap.
 */
#include "core/SpeakingDetector.h"

#include "core/ClassroomTypes.h"

#include <algorithm>
#include <numeric>
#include <utility>

int SpeakingDetector::AddLevel(double level, qint64 durationUs)
{
    const int percent = int(std::clamp(level, 0.0, 1.0) * 100);
    m_bHeardAudio = true;
    m_dwCurPeak = std::max(m_dwCurPeak, percent);
    // Updated before slices close, because CloseSlice reads it: a burst with a second of quiet
    // cannot start speech from older peaks in the ring.
    m_qQuietUs = percent > kQuietPercent ? 0 : m_qQuietUs + std::max<qint64>(durationUs, 0);
    m_qSliceUs += std::max<qint64>(durationUs, 0);
    // One buffer may fill several slices: 1.2 s at 20 percent, begun on an empty slice, closes two
    // with a peak of 20 and leaves 200 ms that carry the 20 on.
    while (m_qSliceUs >= kSliceUs) {
        m_qSliceUs -= kSliceUs;
        // A buffer reaching into the next slice is heard there too.
        CloseSlice(m_qSliceUs > 0 ? percent : 0);
    }
    if (m_bSpeaking && m_qQuietUs >= kQuietEndsUs)
        EndSpeech();
    return percent;
}

void SpeakingDetector::CloseSlice(int carriedPeak)
{
    m_ring[std::size_t(m_dwIndex)] = m_dwCurPeak;
    m_dwIndex = (m_dwIndex + 1) % int(m_ring.size());
    m_dwCurPeak = carriedPeak;
    // Quiet buffers alone add up to at most 3 * 3 = 9 and never start speech, while three peaks of
    // 4 give 12 and do.
    if (!m_bSpeaking && RingSum() > kSpeakingSum && m_qQuietUs < kQuietEndsUs)
        m_bSpeaking = true;
}

// What was heard before the quiet does not start speech again.
void SpeakingDetector::EndSpeech()
{
    m_bSpeaking = false;
    m_ring.fill(0);
}

SpeakingDetector::Report SpeakingDetector::EndPeriod(int actionStatus)
{
    m_dwTicksWithoutAudio = m_bHeardAudio ? 0 : m_dwTicksWithoutAudio + 1;
    m_bHeardAudio = false;
    if (m_bSpeaking && m_dwTicksWithoutAudio >= kTicksWithoutAudio)
        EndSpeech();
    const bool room = actionStatus & ActionMicOn;
    const bool roomChanged = std::exchange(m_bRoomSpeaking, room) != room;
    // A room that differs but has not changed since the last tick is not told again; otherwise the
    // report would repeat at each tick until the echo arrives.
    if (m_bSpeaking != m_bReported || (roomChanged && room != m_bSpeaking)) {
        m_bReported = m_bSpeaking;
        return m_bSpeaking ? ReportSpeaking : ReportSilent;
    }
    return ReportNone;
}

SpeakingDetector::Report SpeakingDetector::Stop(int actionStatus)
{
    // Read before the resets below clear m_bReported.
    const bool told = m_bReported || (actionStatus & ActionMicOn);
    // This zeroes the ring, so m_dwIndex can stay where it is: only the sum is used, not the
    // order.
    EndSpeech();
    m_dwCurPeak = 0;
    m_qSliceUs = 0;
    m_qQuietUs = 0;
    m_dwTicksWithoutAudio = 0;
    m_bHeardAudio = false;
    m_bReported = false;
    m_bRoomSpeaking = actionStatus & ActionMicOn;
    return told ? ReportSilent : ReportNone;
}

int SpeakingDetector::RingSum() const
{
    return std::accumulate(m_ring.begin(), m_ring.end(), 0);
}
