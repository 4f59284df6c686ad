#pragma once

#include <array>

// Decides from the microphone's level whether the local user speaks, and
// when the classroom must be told. Levels arrive per captured buffer; each
// measuring period (500 ms) ends with EndPeriod, which looks at the peaks of
// the last three periods (about 1.5 s). Widget-free, so it is tested alone.
class SpeakingDetector
{
public:
    enum Report
    {
        ReportNone = 0,
        ReportSpeaking = 1, // the microphone-state value "alive"
        ReportSilent = 2,
    };

    // Takes one buffer's level (0..1); returns it in whole percent.
    int AddLevel(double level);
    // Ends a period. `actionStatus` holds the own activity as the service
    // last echoed it (ActionStatusBits); the report is what to send, if any.
    // A speaking report repeats each period until the echo says "alive", a
    // silent one goes once per end of speech.
    Report EndPeriod(int actionStatus);

    bool IsSpeaking() const { return m_bSpeaking; }
    int CurrentPeak() const { return m_dwCurPeak; }
    int RingSum() const;

    // More than this over the last three periods counts as speech.
    static constexpr int kSpeakingSum = 10;

private:
    std::array<int, 3> m_ring {};
    int m_dwIndex = 0;
    int m_dwCurPeak = 0;
    bool m_bSpeaking = false;
};
