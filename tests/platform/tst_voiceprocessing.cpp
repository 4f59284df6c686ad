// What the echo canceller is told of a sound played here: the sound as it
// was played, its pieces end to end, whatever fractions of a sample their
// stamps carry. A sample doubled or left out where two pieces meet is a
// click the speakers never played, one every piece.

#include "TestEnv.h"
#include "platform/janus/VoiceProcessing.h"

#include <QMutex>
#include <QTest>
#include <QVector>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cmath>

namespace {

constexpr int kRate = VoiceProcessing::kRate;
constexpr int kMicrophonePiece = kRate / 100;
constexpr int kMicrophonePieces = 100;
// What is played reaches this far ahead of the microphone's time.
constexpr int kAheadFrames = kRate * 40 / 1000;
constexpr int kPlayedFrames = kRate * 3 / 2;
constexpr char kFormat[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

QVector<qint16> Tone(int frames)
{
    QVector<qint16> tone(frames);
    for (int i = 0; i < frames; ++i)
        tone[i] = qint16(10000 * std::sin(2 * M_PI * 660 * i / kRate));
    return tone;
}

GstBuffer* Piece(const qint16* samples, int frames, guint64 firstSample)
{
    GstBuffer* piece = gst_buffer_new_memdup(samples, gsize(frames) * 2);
    GST_BUFFER_PTS(piece) = gst_util_uint64_scale_int(firstSample, GST_SECOND, kRate);
    return piece;
}

struct Told
{
    QMutex mutex;
    QVector<qint16> samples;
};

GstPadProbeReturn OnTold(GstPad*, GstPadProbeInfo* info, gpointer told)
{
    GstMapInfo map;
    GstBuffer* piece = GST_PAD_PROBE_INFO_BUFFER(info);
    if (gst_buffer_map(piece, &map, GST_MAP_READ)) {
        auto* t = static_cast<Told*>(told);
        QMutexLocker lock(&t->mutex);
        const auto* samples = reinterpret_cast<const qint16*>(map.data);
        t->samples.append(QVector<qint16>(samples, samples + map.size / 2));
        gst_buffer_unmap(piece, &map);
    }
    return GST_PAD_PROBE_OK;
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

} // namespace

class tst_VoiceProcessing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aPlayedSoundIsToldEndToEnd_data();
    void aPlayedSoundIsToldEndToEnd();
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
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* microphone = gst_element_factory_make("appsrc", nullptr);
    GstCaps* caps = gst_caps_from_string(kFormat);
    // Live, as a microphone is: the canceller's probe plays only once the
    // pipeline does, and the pipeline would wait for the microphone first.
    g_object_set(microphone, "caps", caps, "format", GST_FORMAT_TIME, "is-live", TRUE, nullptr);
    gst_caps_unref(caps);
    GstElement* sent = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sent, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), microphone, sent, nullptr);
    Told told;
    {
        VoiceProcessing voice(pipeline);
        QVERIFY(gst_element_link_many(microphone, voice.Microphone(), sent, nullptr));
        voice.FollowMicrophone();
        GstPad* telling = gst_element_get_static_pad(CancellersProbe(pipeline), "sink");
        gst_pad_add_probe(telling, GST_PAD_PROBE_TYPE_BUFFER, &OnTold, &told, nullptr);
        gst_object_unref(telling);
        QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);

        GstPad* played = gst_pad_new("played", GST_PAD_SRC);
        gst_pad_set_active(played, TRUE);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        GstEvent* start = gst_event_new_segment(&segment);
        gst_pad_store_sticky_event(played, start);
        gst_event_unref(start);
        const QVector<qint16> tone = Tone(kPlayedFrames);
        for (int first = 0; first + frames <= kPlayedFrames; first += frames) {
            GstBuffer* piece = Piece(tone.constData() + first, frames, guint64(first));
            voice.Played(&tone, played, piece);
            gst_buffer_unref(piece);
        }
        gst_object_unref(played);

        const QVector<qint16> silence(kMicrophonePiece, 0);
        for (int i = 0; i < kMicrophonePieces; ++i) {
            gst_app_src_push_buffer(GST_APP_SRC(microphone),
                Piece(silence.constData(), kMicrophonePiece, guint64(i) * kMicrophonePiece));
        }
        // The canceller's probe takes no end of stream: the pipeline posts none.
        const auto toldSoFar = [&] {
            QMutexLocker lock(&told.mutex);
            return told.samples.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(toldSoFar(), kMicrophonePieces * kMicrophonePiece, 60000);
        gst_element_set_state(pipeline, GST_STATE_NULL);

        int unlike = 0;
        for (int i = 0; i < told.samples.size(); ++i)
            unlike += told.samples[i] != tone[kAheadFrames + i];
        QVERIFY2(unlike == 0,
            qPrintable(QStringLiteral("%1 of %2 samples told are not those played")
                           .arg(unlike)
                           .arg(told.samples.size())));
    }
    gst_object_unref(pipeline);
}

NVCLASS_TEST_MAIN_CORE(tst_VoiceProcessing)
#include "tst_voiceprocessing.moc"
