#pragma once

#include <QtGlobal>

#include <array>

// Decides from the microphone's level whether the local user speaks, and
// when the classroom must be told. The sound server hands the capture its
// audio in bursts (up to two seconds of it at once), so speech is judged
// on the audio's own time, not the clock's: the audio is cut into slices of
// 500 ms, and more than kSpeakingSum over the peaks of the last three slices
// starts speech; it ends only after a second of quiet audio (every buffer at
// most kQuietPercent), so the short pauses of speech keep it. The tool bar's
// timer asks every 500 ms what to tell the room: each change once. The
// room's own view (the service's echo) is told again only when it changed
// behind the detector's back, as an own login resets it to silence.
// Widget-free, so it is tested alone.
class SpeakingDetector
{
public:
    enum Report
    {
        ReportNone = 0,
        ReportSpeaking = 1, // the microphone-state value "alive"
        ReportSilent = 2,
    };

    // Takes one buffer's level (0..1) and how much audio it held; returns
    // the level in whole percent.
    int AddLevel(double level, qint64 durationUs);
    // A tick of the timer. `actionStatus` holds the own activity as the
    // service last echoed it (ActionStatusBits); the report is what to send.
    Report EndPeriod(int actionStatus);
    // The measurement stops: the speech, if any, ends with it. ReportSilent
    // when the room was told of speech or shows it.
    Report Stop(int actionStatus);

    bool IsSpeaking() const { return m_bSpeaking; }
    int CurrentPeak() const { return m_dwCurPeak; }
    int RingSum() const;

    // More than this over the last three slices counts as speech.
    static constexpr int kSpeakingSum = 10;
    // A buffer this loud or quieter is quiet.
    static constexpr int kQuietPercent = 3;
    static constexpr qint64 kSliceUs = 500000;
    // Quiet audio that ends speech.
    static constexpr qint64 kQuietEndsUs = 1000000;
    // Timer ticks without any audio after which the capture counts as
    // silent (a stopped device delivers nothing at all); longer than the
    // sound server's longest burst.
    static constexpr int kTicksWithoutAudio = 6;

private:
    void CloseSlice(int carriedPeak);
    void EndSpeech();

    std::array<int, 3> m_ring {};
    int m_dwIndex = 0;
    int m_dwCurPeak = 0;
    qint64 m_qSliceUs = 0;
    qint64 m_qQuietUs = 0;
    int m_dwTicksWithoutAudio = 0;
    bool m_bHeardAudio = false; // since the last tick
    bool m_bSpeaking = false;
    bool m_bReported = false; // what the room was told last
    bool m_bRoomSpeaking = false; // what the room showed at the last tick
};
