// The microphone's processing, driven by hand faster than it plays. What
// the echo canceller is told of a sound played here: the sound as it was
// played, its pieces end to end, whatever fractions of a sample their
// stamps carry (a sample doubled or left out where two pieces meet is a
// click the speakers never played, one every piece). And what is sent
// while a steady sound plays on for minutes, on a microphone off the
// clock, and while the echo drifts as the participant speaks.

#include "TestEnv.h"
#include "platform/janus/VoiceProcessing.h"

#include <QMutex>
#include <QTest>
#include <QVector>
#include <QWaitCondition>

#include <gst/app/gstappsrc.h>
#include <gst/check/gsttestclock.h>
#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int kRate = VoiceProcessing::kRate;
constexpr int kMicrophonePiece = kRate / 100;
constexpr int kMicrophonePieces = 100;
// What is played reaches this far ahead of the microphone's time.
constexpr int kAheadFrames = kRate * 40 / 1000;
constexpr int kPlayedFrames = kRate * 3 / 2;
// What is played passes on its way to the speakers this many pieces
// before its echo is heard.
constexpr int kPlayedAhead = 10;
constexpr char kFormat[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

qint16 ToneSample(qint64 n, double frequency, double amplitude)
{
    return qint16(amplitude * std::sin(2 * M_PI * frequency * double(n) / kRate));
}

QVector<qint16> Tone(int frames)
{
    QVector<qint16> tone(frames);
    for (int i = 0; i < frames; ++i)
        tone[i] = ToneSample(i, 660, 10000);
    return tone;
}

GstBuffer* Piece(const qint16* samples, int frames, guint64 firstSample)
{
    GstBuffer* piece = gst_buffer_new_memdup(samples, gsize(frames) * 2);
    GST_BUFFER_PTS(piece) = gst_util_uint64_scale_int(firstSample, GST_SECOND, kRate);
    return piece;
}

struct Collected
{
    QMutex mutex;
    QWaitCondition grown;
    QVector<qint16> samples;

    int Size()
    {
        QMutexLocker lock(&mutex);
        return samples.size();
    }

    // Until `size` samples are in; false after a minute without.
    bool WaitFor(int size)
    {
        QMutexLocker lock(&mutex);
        while (samples.size() < size) {
            if (!grown.wait(&mutex, 60000))
                return false;
        }
        return true;
    }
};

GstPadProbeReturn OnPiece(GstPad*, GstPadProbeInfo* info, gpointer collected)
{
    GstMapInfo map;
    GstBuffer* piece = GST_PAD_PROBE_INFO_BUFFER(info);
    if (gst_buffer_map(piece, &map, GST_MAP_READ)) {
        auto* c = static_cast<Collected*>(collected);
        QMutexLocker lock(&c->mutex);
        const auto* samples = reinterpret_cast<const qint16*>(map.data);
        c->samples.append(QVector<qint16>(samples, samples + map.size / 2));
        c->grown.wakeAll();
        gst_buffer_unmap(piece, &map);
    }
    return GST_PAD_PROBE_OK;
}

void Collect(GstElement* element, Collected* into)
{
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &OnPiece, into, nullptr);
    gst_object_unref(pad);
}

GstElement* CancellersProbe(GstElement* pipeline)
{
    GstIterator* all
        = gst_bin_iterate_all_by_element_factory_name(GST_BIN(pipeline), "webrtcechoprobe");
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    if (gst_iterator_next(all, &item) == GST_ITERATOR_OK)
        found = GST_ELEMENT(g_value_get_object(&item));
    g_value_unset(&item);
    gst_iterator_free(all);
    return found;
}

double Decibels(const qint16* samples, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return 10 * std::log10(sum / count / (32768.0 * 32768.0) + 1e-12);
}

// A voice gliding around `centre` within 6 %, in syllables and pauses of
// uneven length, as the lessons' test voices speak: a pitch that wanders
// keeps the echo's lag clear, as a speaker's does.
class Glider
{
public:
    Glider(double centre, quint32 seed)
        : m_fCentre(centre)
        , m_uRandom(seed)
    { }

    double Next()
    {
        if (m_nLeft-- <= 0)
            Turn();
        if (!m_bOn)
            return 0;
        const double x = double(m_nAt++) / m_nLength;
        m_fPhase += 2 * M_PI * (m_fFrom + (m_fTo - m_fFrom) * x) / kRate;
        const double edge = std::min(m_nAt, m_nLength - m_nAt) / (kRate * 0.01);
        return std::sin(m_fPhase) * std::min(1.0, edge);
    }

private:
    int Random(int below)
    {
        m_uRandom = m_uRandom * 1664525u + 1013904223u;
        return int((m_uRandom >> 8) % quint32(below));
    }

    void Turn()
    {
        m_bOn = !m_bOn;
        m_nLeft = m_bOn ? kRate * 12 / 100 + Random(kRate * 16 / 100)
                        : kRate * 4 / 100 + Random(kRate * 12 / 100);
        m_fFrom = m_fCentre * (0.94 + 0.12 * Random(1000) / 1000);
        m_fTo = m_fCentre * (0.94 + 0.12 * Random(1000) / 1000);
        m_nLength = m_nLeft + 1;
        m_nAt = 0;
    }

    double m_fCentre;
    quint32 m_uRandom;
    double m_fPhase = 0;
    int m_nLeft = 0;
    bool m_bOn = false;
    double m_fFrom = 0;
    double m_fTo = 0;
    int m_nLength = 1;
    int m_nAt = 0;
};

// The power (dB) of `count` samples between `low` and `high` Hz.
double BandDecibels(const qint16* samples, int count, double low, double high)
{
    double sum = 0;
    for (double frequency = low; frequency <= high; frequency += 20) {
        double real = 0;
        double imaginary = 0;
        for (int i = 0; i < count; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / count);
            const double angle = 2 * M_PI * frequency * i / kRate;
            real += samples[i] * window * std::cos(angle);
            imaginary += samples[i] * window * std::sin(angle);
        }
        sum += real * real + imaginary * imaginary;
    }
    return 10 * std::log10(sum + 1);
}

// The room's two other voices, gliding, as played for `seconds`.
QVector<qint16> TwoVoices(int seconds)
{
    QVector<qint16> played(seconds * kRate);
    Glider high(1130, 33);
    Glider low(700, 22);
    for (qint16& sample : played)
        sample = qint16(32767 * (0.1 * high.Next() + 0.07 * low.Next()));
    return played;
}

// A program's tune, as a shared window may play it beside the voices:
// quarter-second notes between 220 and 330 Hz, over and over.
void AddTune(QVector<qint16>& played, double level)
{
    static constexpr double kNotes[] = { 247, 262, 294, 330, 294, 262, 247, 220 };
    constexpr int kNote = kRate / 4;
    double phase = 0;
    for (int n = 0; n < played.size(); ++n) {
        phase += 2 * M_PI * kNotes[(n / kNote) % 8] / kRate;
        const double onset = std::min(1.0, double(n % kNote) / (kRate / 100));
        played[n] = qint16(played[n] + 32767 * level * onset * std::sin(phase));
    }
}

// What was played at `at`, a sample's place or between two: the echo of a
// sound whose delay drifts falls between the samples played.
double PlayedAt(const QVector<qint16>& played, double at)
{
    const int before = int(std::floor(at));
    const double into = at - before;
    return before >= 0 && before + 1 < played.size()
        ? played[before] * (1 - into) + played[before + 1] * into
        : 0;
}

// A microphone's own faint noise: a few of its least steps either way.
class Hiss
{
public:
    explicit Hiss(quint32 seed)
        : m_uState(seed)
    { }

    int Next()
    {
        m_uState = m_uState * 1664525u + 1013904223u;
        return int(m_uState >> 28) - 8;
    }

private:
    quint32 m_uState;
};

// A microphone pushed by hand through the processing into a sink that
// takes it as fast as it comes; what the canceller is told and what is
// sent are collected. Sounds played here pass a pad of their own.
class Room
{
public:
    Room()
        : m_pPipeline(gst_pipeline_new(nullptr))
        , m_pClock(gst_test_clock_new())
        , m_pMicrophone(gst_element_factory_make("appsrc", nullptr))
        , m_pSent(gst_element_factory_make("fakesink", nullptr))
        , m_pPlayed(gst_pad_new("played", GST_PAD_SRC))
    {
        GstCaps* caps = gst_caps_from_string(kFormat);
        // Live, as a microphone is: the canceller's probe plays only once
        // the pipeline does, and the pipeline would wait for the
        // microphone first.
        g_object_set(
            m_pMicrophone, "caps", caps, "format", GST_FORMAT_TIME, "is-live", TRUE, nullptr);
        gst_caps_unref(caps);
        g_object_set(m_pSent, "sync", FALSE, nullptr);
        // A clock that stands still but where a test sets it: the
        // microphone's own count is set against it at its first piece, and
        // from then on the count tells the pieces' times, however fast they
        // come.
        gst_pipeline_use_clock(GST_PIPELINE(m_pPipeline), m_pClock);
        gst_bin_add_many(GST_BIN(m_pPipeline), m_pMicrophone, m_pSent, nullptr);
        m_voice = std::make_unique<VoiceProcessing>(m_pPipeline);
        gst_pad_set_active(m_pPlayed, TRUE);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        GstEvent* start = gst_event_new_segment(&segment);
        gst_pad_store_sticky_event(m_pPlayed, start);
        gst_event_unref(start);
    }

    ~Room()
    {
        gst_element_set_state(m_pPipeline, GST_STATE_NULL);
        m_voice.reset();
        gst_object_unref(m_pPlayed);
        gst_object_unref(m_pPipeline);
        gst_object_unref(m_pClock);
    }

    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    bool Start()
    {
        if (!gst_element_link_many(m_pMicrophone, m_voice->Microphone(), m_pSent, nullptr))
            return false;
        m_voice->FollowMicrophone();
        Collect(CancellersProbe(m_pPipeline), &told);
        Collect(m_pSent, &sent);
        return gst_element_set_state(m_pPipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    // Played at the running time of its first sample's place in the stream.
    void Play(const void* sound, const qint16* samples, int frames, guint64 firstSample)
    {
        PlayAt(sound, samples, frames, gst_util_uint64_scale_int(firstSample, GST_SECOND, kRate));
    }

    // Played at running time `time`.
    void PlayAt(const void* sound, const qint16* samples, int frames, GstClockTime time)
    {
        GstBuffer* piece = gst_buffer_new_memdup(samples, gsize(frames) * 2);
        GST_BUFFER_PTS(piece) = time;
        m_voice->Played(sound, m_pPlayed, piece);
        gst_buffer_unref(piece);
    }

    void SetClock(GstClockTime time) { gst_test_clock_set_time(GST_TEST_CLOCK(m_pClock), time); }

    void Hear(const qint16* samples, int frames, guint64 firstSample)
    {
        gst_app_src_push_buffer(GST_APP_SRC(m_pMicrophone), Piece(samples, frames, firstSample));
    }

    // Hears a piece and waits until it is processed: a piece taken late on
    // a busy machine would find the clock, and what was played, further on.
    bool HearAndWait(const qint16* samples, int frames, guint64 firstSample)
    {
        Hear(samples, frames, firstSample);
        return sent.WaitFor(int(firstSample) + frames);
    }

    // Hears `heard` and plays `played` with it, a piece at a time, on a
    // clock that moves `pace` times a sample's length for each sample the
    // microphone counts; what is played is stamped as far apart on it as
    // `playedPace` says (as the microphone, where not given). What is
    // played passes on its way a few pieces before its echo is heard; each
    // piece is taken before the clock moves on, since the count is set
    // against the clock as each piece is taken.
    bool HearOnClock(const QVector<qint16>& heard, const QVector<qint16>& played, double pace,
        std::optional<double> playedPace = std::nullopt)
    {
        const int pieces = heard.size() / kMicrophonePiece;
        const auto clockAt = [](qint64 sample, double at) {
            return GstClockTime(double(sample) * at * GST_SECOND / kRate);
        };
        const auto play = [&](int piece) {
            const qint64 first = qint64(piece) * kMicrophonePiece;
            const bool away = first >= m_llNothingFrom && first < m_llNothingTo;
            if (piece < pieces && !away) {
                PlayAt(&played, played.constData() + first, kMicrophonePiece,
                    clockAt(first, playedPace.value_or(pace)));
            }
        };
        for (int i = 0; i < kPlayedAhead; ++i)
            play(i);
        for (int i = 0; i < pieces; ++i) {
            const qint64 first = qint64(i) * kMicrophonePiece;
            SetClock(clockAt(first, pace));
            play(i + kPlayedAhead);
            if (!HearAndWait(heard.constData() + first, kMicrophonePiece, guint64(first)))
                return false;
        }
        return true;
    }

    // From `from` to `to` (seconds of what is played) nothing plays at
    // all: no piece passes, silent or not, as while the media server is
    // away.
    void PlayNothingBetween(int from, int to)
    {
        m_llNothingFrom = qint64(from) * kRate;
        m_llNothingTo = qint64(to) * kRate;
    }

    Collected told;
    Collected sent;

private:
    qint64 m_llNothingFrom = 0;
    qint64 m_llNothingTo = 0;
    GstElement* m_pPipeline;
    GstClock* m_pClock; // stands still but where it is set
    GstElement* m_pMicrophone;
    GstElement* m_pSent;
    GstPad* m_pPlayed;
    std::unique_ptr<VoiceProcessing> m_voice;
};

} // namespace

class tst_VoiceProcessing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aPlayedSoundIsToldEndToEnd_data();
    void aPlayedSoundIsToldEndToEnd();
    void aSteadySoundPlayedForMinutesIsNotSentBack();
    void aMicrophoneOffTheClockHasItsEchoCancelledForMinutes();
    void aDriftingEchoStaysOutWhileTheParticipantSpeaks_data();
    void aDriftingEchoStaysOutWhileTheParticipantSpeaks();
    void anEchoThatJumpsLongAfterTheStartIsFollowed();
    void anEchoThatDriftsOnlyWhilePlayedIsFoundAfterMinutesOfNothing();
};

void tst_VoiceProcessing::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    if (!VoiceProcessing::Available())
        QSKIP("GStreamer's webrtcdsp is not installed");
}

// A tone played in pieces of `frames` samples, stamped as sources stamp
// them (the first sample's time, in whole nanoseconds); a silent
// microphone passes the canceller meanwhile, and what the canceller is
// told is the tone, sample for sample.
void tst_VoiceProcessing::aPlayedSoundIsToldEndToEnd_data()
{
    QTest::addColumn<int>("frames");
    QTest::newRow("pieces of 10 ms") << 480;
    QTest::newRow("pieces of 256 samples") << 256;
    QTest::newRow("pieces of 1000 samples") << 1000;
}

void tst_VoiceProcessing::aPlayedSoundIsToldEndToEnd()
{
    QFETCH(int, frames);
    Room room;
    QVERIFY(room.Start());
    const QVector<qint16> tone = Tone(kPlayedFrames);
    for (int first = 0; first + frames <= kPlayedFrames; first += frames)
        room.Play(&tone, tone.constData() + first, frames, guint64(first));
    const QVector<qint16> silence(kMicrophonePiece, 0);
    for (int i = 0; i < kMicrophonePieces; ++i)
        room.Hear(silence.constData(), kMicrophonePiece, guint64(i) * kMicrophonePiece);
    // The canceller's probe takes no end of stream: the pipeline posts none.
    // The piece that sets the count against the clock, and any before the
    // clock runs, lie before the start: nothing is told for them.
    QTRY_VERIFY_WITH_TIMEOUT(room.told.Size() >= (kMicrophonePieces - 2) * kMicrophonePiece, 60000);

    QMutexLocker lock(&room.told.mutex);
    int unlike = 0;
    for (int i = 0; i < room.told.samples.size(); ++i)
        unlike += room.told.samples[i] != tone[kAheadFrames + i];
    QVERIFY2(unlike == 0,
        qPrintable(QStringLiteral("%1 of %2 samples told are not those played")
                       .arg(unlike)
                       .arg(room.told.samples.size())));
}

// A program's steady tone plays on for two and a half minutes; the
// microphone hears it at half its level over a room's faint noise, then,
// the program ended, the participant speaks. Where the canceller
// suppresses the echo it fills in noise as loud as it takes the room's to
// be, learnt from the microphone's quietest moments: a microphone that
// never falls quiet leads that noise up for minutes, towards the echo's
// level (4 dB under the echo after those minutes with the canceller alone,
// 21 dB under with the suppressor after it, unless the canceller starts
// on silence). What is sent stays far under the echo, and the speech
// comes through.
void tst_VoiceProcessing::aSteadySoundPlayedForMinutesIsNotSentBack()
{
    constexpr int kProgramSeconds = 150;
    constexpr int kSpeechSeconds = 10;
    constexpr int kPieces = (kProgramSeconds + kSpeechSeconds) * 100;
    constexpr int kFirstSpoken = kProgramSeconds * kRate;
    Room room;
    QVERIFY(room.Start());
    QVector<qint16> heard((kProgramSeconds + kSpeechSeconds) * kRate);
    QVector<qint16> played(heard.size());
    Hiss hiss(1);
    for (int n = 0; n < heard.size(); ++n) {
        played[n] = n < kFirstSpoken ? ToneSample(n, 660, 10000) : 0;
        const bool syllable = n >= kFirstSpoken && n % (kRate / 2) < kRate * 3 / 10;
        heard[n] = qint16(played[n] / 2 + hiss.Next() + (syllable ? ToneSample(n, 300, 3000) : 0));
    }
    const auto play = [&](int piece) {
        const qint64 first = qint64(piece) * kMicrophonePiece;
        if (piece < kPieces)
            room.Play(&played, played.constData() + first, kMicrophonePiece, guint64(first));
    };
    for (int i = 0; i < kPlayedAhead; ++i)
        play(i);
    for (int i = 0; i < kPieces; ++i) {
        const qint64 first = qint64(i) * kMicrophonePiece;
        play(i + kPlayedAhead);
        QVERIFY(room.HearAndWait(heard.constData() + first, kMicrophonePiece, guint64(first)));
    }

    QMutexLocker lock(&room.sent.mutex);
    const qint16* sent = room.sent.samples.constData();
    const int lastTen = kFirstSpoken - 10 * kRate;
    const double echo = Decibels(heard.constData() + lastTen, 10 * kRate);
    const double sentBack = Decibels(sent + lastTen, 10 * kRate);
    const double speech = Decibels(heard.constData() + kFirstSpoken, kSpeechSeconds * kRate);
    const double speechSent = Decibels(sent + kFirstSpoken, kSpeechSeconds * kRate);
    const QString levels = QStringLiteral("the echo at %1 dBFS, sent %2; the speech at %3, sent %4")
                               .arg(echo, 0, 'f', 1)
                               .arg(sentBack, 0, 'f', 1)
                               .arg(speech, 0, 'f', 1)
                               .arg(speechSent, 0, 'f', 1);
    qInfo().noquote() << "After the program's minutes:" << levels;
    QVERIFY2(sentBack <= echo - 40, qPrintable(levels));
    QVERIFY2(speechSent >= speech - 6, qPrintable(levels));
}

// Where the echo, the sound played and nothing come back (seconds since
// the sound played again), and how far under what was heard each second
// sends it back in the median.
double EchoSentUnder(const QVector<qint16>& heard, Collected& sent, int from, int to)
{
    QMutexLocker lock(&sent.mutex);
    QVector<double> below;
    for (int second = from; second < to; ++second) {
        const int at = second * kRate;
        below.append(Decibels(heard.constData() + at, kRate)
            - Decibels(sent.samples.constData() + at, kRate));
    }
    std::sort(below.begin(), below.end());
    return below[below.size() / 2];
}

// The microphone's device runs 0.1 % slow against the clock, on which the
// sound played here lies (a real device is some hundred parts per million
// off: this is an hour's drift in three minutes). Its echo, half as loud,
// comes at once: by the device's count it falls further behind what the
// canceller is handed, 1 ms a second, and the hand-over must follow it for
// minutes, well past the 40 ms it may be made earlier than the clock says.
// For a minute in the middle only silence plays (the others quiet), and
// the device drifts on meanwhile: once sound plays again its echo is taken
// out at once. Here it is sent some 25 to 28 dB under what was heard; a
// count never set against the clock again, or a hand-over kept to the
// samples through the silence, leaves it 10 dB under at best.
void tst_VoiceProcessing::aMicrophoneOffTheClockHasItsEchoCancelledForMinutes()
{
    constexpr int kSeconds = 200;
    constexpr int kSilentFrom = 100;
    constexpr int kSilentTo = 160;
    constexpr int kJudgedSeconds = 30;
    constexpr double kSlow = 1.001;
    Room room;
    QVERIFY(room.Start());
    QVector<qint16> heard(kSeconds * kRate);
    QVector<qint16> played(kSeconds * kRate);
    quint32 random = 7;
    int syllableLeft = 0;
    bool speaking = false;
    for (int n = 0; n < played.size(); ++n) {
        if (syllableLeft-- <= 0) {
            random = random * 1664525u + 1013904223u;
            speaking = !speaking;
            syllableLeft = kRate / 20 + int((random >> 16) % quint32(kRate / 4));
        }
        const bool away = n >= kSilentFrom * kRate && n < kSilentTo * kRate;
        played[n] = speaking && !away ? ToneSample(n, 660, 10000) : 0;
        random = random * 1664525u + 1013904223u;
        heard[n] = qint16(played[n] / 2 + int(random >> 28) - 8);
    }
    QVERIFY(room.HearOnClock(heard, played, kSlow));

    const double before
        = EchoSentUnder(heard, room.sent, kSilentFrom - kJudgedSeconds, kSilentFrom);
    const double back = EchoSentUnder(heard, room.sent, kSilentTo, kSilentTo + 5);
    const double last = EchoSentUnder(heard, room.sent, kSeconds - kJudgedSeconds, kSeconds);
    const QString found = QStringLiteral("the echo sent %1 dB under what was heard in the median "
                                         "before the silence, %2 dB in its first 5 s after, "
                                         "%3 dB at the end")
                              .arg(before, 0, 'f', 1)
                              .arg(back, 0, 'f', 1)
                              .arg(last, 0, 'f', 1);
    qInfo().noquote() << found;
    QVERIFY2(before >= 20 && back >= 20 && last >= 20, qPrintable(found));
}

// The others speak (voices around 1130 and 700 Hz) and so does the
// participant (around 420 Hz), for four minutes, and the echo drifts
// against the microphone's samples as it does where the speaker and the
// microphone run on clocks of their own: 200 parts per million, 2.4 ms a
// minute. Followed only by the hand-over's steps, the echo slides through
// the canceller's reach between them, and while the participant speaks
// the canceller lets whole pieces of it through: in one 50-ms stretch in
// seventeen (later) and in five (earlier), some louder than the echo
// itself. Once the drift is found (after a minute), the hand-over is drawn
// along with the echo and none come through; a program's tune played
// with the voices, whose echo the search may take for theirs, must not
// lead the drift astray.
void tst_VoiceProcessing::aDriftingEchoStaysOutWhileTheParticipantSpeaks_data()
{
    QTest::addColumn<double>("drift");
    QTest::addColumn<double>("tune");
    QTest::newRow("later") << 200e-6 << 0.0;
    QTest::newRow("earlier") << -200e-6 << 0.0;
    QTest::newRow("later, a program's tune playing") << 200e-6 << 0.25;
}

void tst_VoiceProcessing::aDriftingEchoStaysOutWhileTheParticipantSpeaks()
{
    QFETCH(double, drift);
    QFETCH(double, tune);
    constexpr int kSeconds = 240;
    constexpr int kFoundSeconds = 90;
    constexpr int kDelayFrames = kRate * 15 / 1000;
    constexpr int kStretch = kRate / 20;
    Room room;
    QVERIFY(room.Start());
    QVector<qint16> played = TwoVoices(kSeconds);
    AddTune(played, tune);
    QVector<qint16> heard(played.size());
    Glider own(420, 11);
    Hiss hiss(9);
    for (int n = 0; n < heard.size(); ++n) {
        const double at = n - kDelayFrames - n * drift;
        const double echo = PlayedAt(played, at);
        heard[n] = qint16(echo + 32767 * 0.07 * own.Next() + hiss.Next());
    }
    QVERIFY(room.HearOnClock(heard, played, 1.0));

    QMutexLocker lock(&room.sent.mutex);
    int stretches = 0;
    int through = 0;
    for (int at = kFoundSeconds * kRate; at + kStretch <= heard.size(); at += kStretch) {
        const double echo = BandDecibels(heard.constData() + at, kStretch, 1050, 1210);
        if (echo < 100)
            continue;
        ++stretches;
        const double sent = BandDecibels(room.sent.samples.constData() + at, kStretch, 1050, 1210);
        through += sent > echo - 25;
    }
    const QString found = QStringLiteral("%1 of %2 stretches of 50 ms with the others' voices "
                                         "sent less than 25 dB under their echo")
                              .arg(through)
                              .arg(stretches);
    qInfo().noquote() << found;
    QVERIFY2(through * 200 <= stretches, qPrintable(found));
}

// The speaker and the microphone share a clock that runs 0.1 % fast
// against the system's: the echo keeps to the microphone's samples, while
// the room's delay the hand-over is told takes the microphone's recount
// and drifts 1 ms a second (where sound cards run a few hundred parts per
// million off, as far in a quarter of an hour). Two minutes in, the echo
// jumps 30 ms later. The hand-over's move was bounded by that told delay,
// which had drifted past its bound: the move went some 40 ms too far,
// every move after was held at the bound, and the echo came back nearly
// as loud as it was heard (1.5 dB under it) for good. Bounded by the sound
// played, it is followed at once.
void tst_VoiceProcessing::anEchoThatJumpsLongAfterTheStartIsFollowed()
{
    constexpr int kSeconds = 160;
    constexpr int kJumpSeconds = 120;
    constexpr int kJudgedSeconds = 30;
    Room room;
    QVERIFY(room.Start());
    const QVector<qint16> played = TwoVoices(kSeconds);
    QVector<qint16> heard(played.size());
    Hiss hiss(9);
    for (int n = 0; n < heard.size(); ++n) {
        const int delay = kRate * (n < kJumpSeconds * kRate ? 15 : 45) / 1000;
        heard[n] = qint16((n >= delay ? played[n - delay] : 0) + hiss.Next());
    }
    QVERIFY(room.HearOnClock(heard, played, 0.999, 1.0));

    const double before
        = EchoSentUnder(heard, room.sent, kJumpSeconds - kJudgedSeconds, kJumpSeconds);
    const double after = EchoSentUnder(heard, room.sent, kSeconds - kJudgedSeconds, kSeconds);
    const QString found = QStringLiteral("the echo sent %1 dB under what was heard in the median "
                                         "before the jump, %2 dB after it")
                              .arg(before, 0, 'f', 1)
                              .arg(after, 0, 'f', 1);
    qInfo().noquote() << found;
    QVERIFY2(before >= 40 && after >= 40, qPrintable(found));
}

// The echo drifts against the microphone's samples while sound plays (a
// sink that plays its stamps off the clock), 250 parts per million; then
// nothing plays at all for three and a half minutes (the media server
// away), and what plays next comes back where the echo last lay: the
// drift was that of what played. A hand-over drawn along the drift through
// that time lies 50 ms off when sound plays again, out of the canceller's
// reach, and the echo was sent back nearly as loud as it was heard (3.2
// dB under it) until a step found it; kept to the clock while nothing
// plays, it is taken out at once.
void tst_VoiceProcessing::anEchoThatDriftsOnlyWhilePlayedIsFoundAfterMinutesOfNothing()
{
    constexpr int kSeconds = 360;
    constexpr int kNothingFrom = 120;
    constexpr int kNothingTo = 330;
    constexpr double kDrift = 250e-6;
    constexpr int kDelayFrames = kRate * 15 / 1000;
    Room room;
    QVERIFY(room.Start());
    room.PlayNothingBetween(kNothingFrom, kNothingTo);
    QVector<qint16> played = TwoVoices(kSeconds);
    std::fill(played.begin() + kNothingFrom * kRate, played.begin() + kNothingTo * kRate, 0);
    QVector<qint16> heard(played.size());
    Hiss hiss(9);
    for (int n = 0; n < heard.size(); ++n) {
        const double playedFor
            = n - std::clamp(n - kNothingFrom * kRate, 0, (kNothingTo - kNothingFrom) * kRate);
        const double at = n - kDelayFrames - playedFor * kDrift;
        const double echo = PlayedAt(played, at);
        heard[n] = qint16(echo + hiss.Next());
    }
    QVERIFY(room.HearOnClock(heard, played, 1.0));

    const double before = EchoSentUnder(heard, room.sent, kNothingFrom - 30, kNothingFrom);
    const double back = EchoSentUnder(heard, room.sent, kNothingTo, kNothingTo + 5);
    const QString found = QStringLiteral("the echo sent %1 dB under what was heard in the median "
                                         "before nothing played, %2 dB in the first 5 s after")
                              .arg(before, 0, 'f', 1)
                              .arg(back, 0, 'f', 1);
    qInfo().noquote() << found;
    QVERIFY2(before >= 40 && back >= 40, qPrintable(found));
}

NVCLASS_TEST_MAIN_CORE(tst_VoiceProcessing)
#include "tst_voiceprocessing.moc"
