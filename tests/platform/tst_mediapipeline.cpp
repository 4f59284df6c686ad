// The client's own GStreamer pipeline: what a shared window's encoder keeps
// when the bandwidth is short follows the content hint, at the start of a
// share and while it runs; a stream added late in a lesson starts then, at
// its own rate; a microphone whose device clock runs off the system's is
// sent whole; what it plays here of its own sound reaches the player.

#include "AppSinkSamples.h"
#include "DriftingMicrophone.h"
#include "PipelineAge.h"
#include "TestEnv.h"
#include "platform/janus/MediaPipeline.h"

#include <QMutex>
#include <QTest>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr GstClockTime kLessonAge = 60 * GST_SECOND;
// Generous: the machine is shared.
constexpr int kStreamMs = 20000;

GstClockTime RunningTime(GstElement* pipeline)
{
    GstClock* clock = gst_element_get_clock(pipeline);
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    return now - gst_element_get_base_time(pipeline);
}

// Calls `onData` with what passes `pad` (which it takes over) of `type`,
// for as long as it lives.
class PadProbe
{
public:
    PadProbe(GstPad* pad, GstPadProbeCallback onData, gpointer data,
        GstPadProbeType type = GST_PAD_PROBE_TYPE_BUFFER)
        : m_pPad(pad)
        , m_dwProbe(gst_pad_add_probe(pad, type, onData, data, nullptr))
    {
    }
    ~PadProbe()
    {
        gst_pad_remove_probe(m_pPad, m_dwProbe);
        gst_object_unref(m_pPad);
    }
    PadProbe(const PadProbe&) = delete;
    PadProbe& operator=(const PadProbe&) = delete;

private:
    GstPad* m_pPad;
    gulong m_dwProbe;
};

// The pieces of a stream that enter an element, by the running time they
// are stamped with: the packets of one picture count once.
class StreamWatch
{
public:
    explicit StreamWatch(GstElement* element)
        : m_probe(gst_element_get_static_pad(element, "sink"), &StreamWatch::OnBuffer, this,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST))
    {
    }

    QList<GstClockTime> Times() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lstTimes;
    }

private:
    static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* watch = static_cast<StreamWatch*>(self);
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event)
            return GST_PAD_PROBE_OK;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        // The packets of a picture may come as a list.
        GstBuffer* buffer = (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST)
            ? gst_buffer_list_get(GST_PAD_PROBE_INFO_BUFFER_LIST(info), 0)
            : GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime time
            = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        gst_event_unref(event);
        QMutexLocker lock(&watch->m_mutex);
        if (watch->m_lstTimes.isEmpty() || watch->m_lstTimes.last() != time)
            watch->m_lstTimes.append(time);
        return GST_PAD_PROBE_OK;
    }

    mutable QMutex m_mutex;
    QList<GstClockTime> m_lstTimes;
    PadProbe m_probe; // last: it calls in as soon as it is made
};

// The first three seconds, while the device's first samples are caught up
// with and its drift learnt, are not judged; the nine after are.
constexpr int kSettlingWindows = 6;
constexpr int kJudgedWindows = 18;

// A tone high enough that stretching a piece by a sample moves it far off
// its pitch.
constexpr int kHighTone = 6000;

qint64 Median(QList<qint64> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

// How fast `leads`, one a half second, change: the median of the slopes
// between every two, which the odd window a busy computer held up does not
// sway.
qint64 DriftPerSecond(const QList<qint64>& leads)
{
    QList<qint64> slopes;
    for (int i = 0; i < leads.size(); ++i) {
        for (int j = i + 1; j < leads.size(); ++j)
            slopes << (leads.at(j) - leads.at(i)) * 2 / (j - i);
    }
    return Median(slopes);
}

QString Seconds(GstClockTime time)
{
    return QString::number(double(time) / GST_SECOND, 'f', 2);
}

// Listens to what the pipeline sends: the Opus stream from its sound tee,
// decoded, in pieces of 10 ms. A piece without the tone (its loudest sample
// under a twentieth of the tone's) is lost; the first seconds, while the
// device's first samples are caught up with, are not judged.
class ToneListener
{
public:
    explicit ToneListener(MediaPipeline& pipeline)
    {
        m_pBranch
            = gst_parse_bin_from_description("queue ! rtpopusdepay ! opusdec ! audioconvert ! "
                                             "audio/x-raw,format=S16LE,channels=1,rate=48000 ! "
                                             "appsink name=heard sync=false emit-signals=true",
                TRUE, nullptr);
        gst_bin_add(GST_BIN(pipeline.Pipeline()), m_pBranch);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(m_pBranch), "heard");
        g_signal_connect(sink, "new-sample", G_CALLBACK(&ToneListener::OnSample), this);
        gst_object_unref(sink);
        gst_element_sync_state_with_parent(m_pBranch);
        GstPad* teePad = gst_element_request_pad_simple(pipeline.AudioTee(), "src_%u");
        GstPad* input = gst_element_get_static_pad(m_pBranch, "sink");
        gst_pad_link(teePad, input);
        gst_object_unref(input);
        gst_object_unref(teePad);
    }

    double HeardSeconds() const { return double(m_dwPieces) / kPiecesPerSecond; }
    // Of the pieces judged, the share without the tone.
    double LostShare() const
    {
        const quint64 judged = m_dwPieces - std::min<quint64>(m_dwPieces, kSettlingPieces);
        return judged ? double(m_dwLost) / double(judged) : 1.0;
    }

private:
    static constexpr int kPiecesPerSecond = 100;
    static constexpr int kSettlingPieces = 3 * kPiecesPerSecond;
    static constexpr int kPieceFrames = 480;
    static constexpr int kQuiet = 10000 / 20;

    static GstFlowReturn OnSample(GstElement* sink, gpointer self)
    {
        return nvclass::test::PullSamples(sink, [self](const qint16* samples, int count) {
            static_cast<ToneListener*>(self)->Take(samples, count);
        });
    }

    // On the streaming thread.
    void Take(const qint16* samples, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_nPeak = std::max(m_nPeak, std::abs(int(samples[i])));
            if (++m_nFrames < kPieceFrames)
                continue;
            if (m_dwPieces >= kSettlingPieces && m_nPeak < kQuiet)
                ++m_dwLost;
            ++m_dwPieces;
            m_nFrames = 0;
            m_nPeak = 0;
        }
    }

    GstElement* m_pBranch = nullptr; // owned by the pipeline
    int m_nFrames = 0;
    int m_nPeak = 0;
    std::atomic<quint64> m_dwPieces { 0 };
    std::atomic<quint64> m_dwLost { 0 };
};

// How far ahead of the pipeline's clock the microphone's sound is stamped
// as it leaves the voice processing for the mixer, once the pipeline has
// timed it: each half second, the lead of the piece that came soonest, so
// that what a busy computer makes the others wait does not count.
class LeadWatch
{
public:
    explicit LeadWatch(MediaPipeline& pipeline)
        : m_probe(ProcessedMicrophone(pipeline), &LeadWatch::OnBuffer, this)
    {
    }

    QList<qint64> Leads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lstLeads;
    }

private:
    static constexpr qint64 kWindowNs = GST_SECOND / 2;

    static GstPad* ProcessedMicrophone(MediaPipeline& pipeline)
    {
        GstElement* level = gst_bin_get_by_name(GST_BIN(pipeline.Pipeline()), "microphone-level");
        GstPad* pad = gst_element_get_static_pad(level, "src");
        gst_object_unref(level);
        return pad;
    }

    static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        GstElement* element = gst_pad_get_parent_element(pad);
        GstClock* clock = element ? gst_element_get_clock(element) : nullptr;
        if (clock && GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_DURATION_IS_VALID(buffer)) {
            const qint64 now
                = qint64(gst_clock_get_time(clock)) - qint64(gst_element_get_base_time(element));
            static_cast<LeadWatch*>(self)->Take(
                qint64(GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer)) - now, now);
        }
        if (clock)
            gst_object_unref(clock);
        if (element)
            gst_object_unref(element);
        return GST_PAD_PROBE_OK;
    }

    void Take(qint64 lead, qint64 now)
    {
        QMutexLocker lock(&m_mutex);
        if (m_lstLeads.isEmpty() || now - m_dwWindowStart >= kWindowNs) {
            m_dwWindowStart = now;
            m_lstLeads.append(lead);
        }
        m_lstLeads.last() = std::max(m_lstLeads.last(), lead);
    }

    mutable QMutex m_mutex;
    qint64 m_dwWindowStart = 0;
    QList<qint64> m_lstLeads;
    PadProbe m_probe; // last: it calls in as soon as it is made
};

// Counts the pieces of a pure tone of `hertz` that reach `element`, and
// those whose samples no longer follow the tone from one to the next:
// stretched or squeezed on their way, which moves the tone's pitch. (Where
// two pieces meet the device may have dropped some between: only the
// samples within a piece are judged.)
class MendWatch
{
public:
    MendWatch(GstElement* element, int hertz)
        : m_fStep(2 * std::cos(2 * G_PI * hertz / 48000))
        , m_probe(gst_element_get_static_pad(element, "sink"), &MendWatch::OnBuffer, this)
    {
    }

    quint64 Pieces() const { return m_dwPieces; }
    quint64 Mended() const { return m_dwMended; }

private:
    // Each sample of a tone is its neighbours' sum over 2 cos(step), but
    // for the rounding of three samples.
    static constexpr double kRounding = 4;

    static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        auto* watch = static_cast<MendWatch*>(self);
        GstMapInfo map;
        GstBuffer* piece = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!gst_buffer_map(piece, &map, GST_MAP_READ))
            return GST_PAD_PROBE_OK;
        const auto* samples = reinterpret_cast<const qint16*>(map.data);
        const gsize count = map.size / 2;
        bool mended = false;
        for (gsize i = 2; i < count && !mended; ++i)
            mended = std::abs(samples[i] + samples[i - 2] - watch->m_fStep * samples[i - 1])
                > kRounding;
        gst_buffer_unmap(piece, &map);
        ++watch->m_dwPieces;
        watch->m_dwMended += mended;
        return GST_PAD_PROBE_OK;
    }

    const double m_fStep;
    std::atomic<quint64> m_dwPieces { 0 };
    std::atomic<quint64> m_dwMended { 0 };
    PadProbe m_probe; // last: it calls in as soon as it is made
};

struct EncoderChoice
{
    int maxQuantizer = 0;
    int dropFrameThreshold = 0;
};

EncoderChoice ShareEncoder(MediaPipeline& pipeline)
{
    EncoderChoice choice;
    GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline.Pipeline()), "share-encoder");
    if (!encoder)
        return choice;
    g_object_get(encoder, "max-quantizer", &choice.maxQuantizer, "dropframe-threshold",
        &choice.dropFrameThreshold, nullptr);
    gst_object_unref(encoder);
    return choice;
}

// Motion: every frame, the detail allowed to go; detail: frames dropped
// before the detail goes.
void VerifyPrefers(MediaPipeline& pipeline, bool motion)
{
    const EncoderChoice choice = ShareEncoder(pipeline);
    QVERIFY(choice.maxQuantizer > 0);
    QCOMPARE(choice.dropFrameThreshold == 0, motion);
    QCOMPARE(choice.maxQuantizer == 63, motion);
}

} // namespace

class tst_MediaPipeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
        QVERIFY(nvclass::test::RegisterDriftingMicrophone());
    }

    // A device 3 % off the system's clock (a real sound server's is some
    // hundred parts per million): what an hour's drift does, in seconds.
    // The sound is kept to the clock only after the voice processing: the
    // echo canceller hears the device's samples as it took them, since an
    // echo stretched apart from what was played is one it must find anew.
    void aMicrophoneOffTheClockIsSentWhole_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("fast device") << 1.03;
        QTest::newRow("slow device") << 0.97;
    }

    void aMicrophoneOffTheClockIsSentWhole()
    {
        QFETCH(double, speed);
        MediaPipeline pipeline(
            MediaPipeline::Format(), [](const QImage&) {}, MediaPipeline::Accompaniment());
        QVERIFY(pipeline.SetAudioSource(
            QStringLiteral("driftingmicrophone speed=%1 hertz=%2")
                .arg(speed, 0, 'f', 3)
                .arg(kHighTone)));
        pipeline.MixMicrophone(true);
        pipeline.SendAudio(true);
        ToneListener listener(pipeline);
        LeadWatch lead(pipeline);
        MendWatch heard(pipeline.Voice()->Microphone(), kHighTone);
        QVERIFY(pipeline.Start());
        // Long enough for 360 ms of drift, nearly twice the device's buffer.
        QTRY_VERIFY_WITH_TIMEOUT(listener.HeardSeconds() >= 12
                && lead.Leads().size() >= kSettlingWindows + kJudgedWindows,
            60000);
        QVERIFY2(listener.LostShare() < 1, "none of the tone was heard");
        // Off the clock, the sound runs ahead of it, piling up in front of
        // the mixer until the device's buffer overflows, or falls behind,
        // too late for the mixer: 30 ms further each second. How much of the
        // tone comes through is no verdict: a computer as busy as the
        // suite's keeps the microphone's thread waiting now and then, for a
        // second and more, and its pieces come too late for the mixer or are
        // dropped by the device: up to half the tone was seen lost so, and a
        // microphone on the clock beside it lost as much. Such a wait
        // holds up every piece of a half second only now and then.
        const QList<qint64> judged = lead.Leads().mid(kSettlingWindows);
        const qint64 drift = DriftPerSecond(judged);
        const qint64 typical = Median(judged);
        const QString seen
            = QStringLiteral("the sound %1 ms ahead of the clock, drifting %2 ms a second")
                  .arg(typical / qint64(GST_MSECOND))
                  .arg(drift / qint64(GST_MSECOND));
        QVERIFY2(std::abs(drift) < 10 * qint64(GST_MSECOND), qPrintable(seen));
        QVERIFY2(std::abs(typical) < 100 * qint64(GST_MSECOND), qPrintable(seen));
        QVERIFY(heard.Pieces() > 0);
        QCOMPARE(heard.Mended(), quint64(0));
    }

    void aStreamAddedLateStartsThenAtItsRate_data();
    void aStreamAddedLateStartsThenAtItsRate();
    void aSoundPlayedHereReachesItsPlayer_data();
    void aSoundPlayedHereReachesItsPlayer();

    void aSharedWindowKeepsWhatTheHintAsks_data()
    {
        QTest::addColumn<bool>("motion");
        QTest::newRow("detail") << false;
        QTest::newRow("motion") << true;
    }

    void aSharedWindowKeepsWhatTheHintAsks()
    {
        QFETCH(bool, motion);
        MediaPipeline pipeline(
            MediaPipeline::Format(), [](const QImage&) {}, MediaPipeline::Accompaniment());
        QVERIFY(pipeline.SetVideoSource(QStringLiteral("videotestsrc is-live=true")));
        QVERIFY(pipeline.SetAudioSource(QStringLiteral("audiotestsrc is-live=true wave=silence")));
        QVERIFY(pipeline.Start());
        MediaPipeline::Format share;
        share.frameRate = 15;
        share.preferMotion = motion;
        QVERIFY(pipeline.StartShare(QStringLiteral("videotestsrc is-live=true"), share));
        VerifyPrefers(pipeline, motion);
        pipeline.PreferShareMotion(!motion);
        VerifyPrefers(pipeline, !motion);
        pipeline.StopShare();
    }
};

// A camera changed, or a share started, a minute into a lesson: its first
// piece is stamped then, not at the lesson's start, and the first seconds
// carry no more pieces than its rate gives. The computer's sound is the
// share's own silence, with or without a sound taken into it.
void tst_MediaPipeline::aStreamAddedLateStartsThenAtItsRate_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("rate");
    QTest::newRow("camera") << "camera" << QString() << 24;
    QTest::newRow("window") << "window" << QString() << 15;
    QTest::newRow("computer's sound") << "sound" << QString() << 50;
    QTest::newRow("computer's sound taken")
        << "sound" << QStringLiteral("audiotestsrc is-live=true wave=sine") << 50;
}

void tst_MediaPipeline::aStreamAddedLateStartsThenAtItsRate()
{
    QFETCH(QString, stream);
    QFETCH(QString, sound);
    QFETCH(int, rate);
    MediaPipeline pipeline(
        MediaPipeline::Format(), [](const QImage&) {}, MediaPipeline::Accompaniment());
    QVERIFY(pipeline.SetVideoSource(QStringLiteral("videotestsrc is-live=true")));
    QVERIFY(pipeline.SetAudioSource(QStringLiteral("audiotestsrc is-live=true wave=silence")));
    AgePipeline(pipeline.Pipeline(), kLessonAge);
    QVERIFY(pipeline.Start());

    const GstClockTime added = RunningTime(pipeline.Pipeline());
    QVERIFY(added >= kLessonAge);
    if (stream == QLatin1String("camera")) {
        QVERIFY(pipeline.SetVideoSource(QStringLiteral("videotestsrc is-live=true pattern=ball")));
    } else {
        MediaPipeline::Format share;
        share.frameRate = 15;
        QVERIFY(pipeline.StartShare(QStringLiteral("videotestsrc is-live=true"), share));
        QVERIFY(pipeline.SetShareSound(sound));
        pipeline.SendShareSound(true);
    }
    GstElement* sent = stream == QLatin1String("camera") ? pipeline.VideoTee()
        : stream == QLatin1String("window")              ? pipeline.ShareVideoTee()
                                                         : pipeline.ShareAudioTee();
    StreamWatch watch(sent);

    // A flood from the lesson's start ends the wait as soon as it is one.
    const GstClockTime firstSeconds = 2 * GST_SECOND;
    const int most = 2 * rate + rate / 2 + 2;
    const auto within = [&] {
        const QList<GstClockTime> times = watch.Times();
        return std::count_if(times.cbegin(), times.cend(),
            [&](GstClockTime time) { return time < added + firstSeconds; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        (!watch.Times().isEmpty() && watch.Times().last() >= added + firstSeconds)
            || within() > most,
        kStreamMs);
    const GstClockTime first = watch.Times().first();
    QVERIFY2(first + GST_SECOND / 2 >= added && first <= added + 2 * GST_SECOND,
        qPrintable(QStringLiteral("added at %1 s, first stamped %2 s")
                       .arg(Seconds(added), Seconds(first))));
    QVERIFY2(within() <= most,
        qPrintable(QStringLiteral("%1 in the first seconds").arg(within())));
    pipeline.StopShare();
}

// What the client plays here of its own sound, the accompaniment or the
// computer's sound of a share as it is taken, reaches the player, which
// joins a running pipeline; the player's sink waits for its first piece,
// as a sound server's does.
void tst_MediaPipeline::aSoundPlayedHereReachesItsPlayer_data()
{
    QTest::addColumn<bool>("share");
    QTest::newRow("accompaniment") << false;
    QTest::newRow("computer's sound") << true;
}

void tst_MediaPipeline::aSoundPlayedHereReachesItsPlayer()
{
    QFETCH(bool, share);
    MediaPipeline pipeline(
        MediaPipeline::Format(), [](const QImage&) {}, MediaPipeline::Accompaniment());
    QVERIFY(pipeline.SetVideoSource(QStringLiteral("videotestsrc is-live=true")));
    QVERIFY(pipeline.SetAudioSource(QStringLiteral("audiotestsrc is-live=true wave=silence")));
    QVERIFY(pipeline.Start());
    const QString player = QStringLiteral("identity name=played ! fakesink sync=true async=true");
    if (share) {
        QVERIFY(pipeline.StartShare(QStringLiteral("videotestsrc is-live=true"), {}));
        QVERIFY(pipeline.SetShareSound(QStringLiteral("audiotestsrc is-live=true"), player));
    } else {
        pipeline.HearAccompaniment(player);
    }
    GstElement* played = gst_bin_get_by_name(GST_BIN(pipeline.Pipeline()), "played");
    QVERIFY(played);
    StreamWatch watch(played);
    gst_object_unref(played);
    QTRY_VERIFY_WITH_TIMEOUT(watch.Times().size() >= 20, kStreamMs);
    pipeline.StopShare();
}

NVCLASS_TEST_MAIN(tst_MediaPipeline)
#include "tst_mediapipeline.moc"
