// The client's own GStreamer pipeline: what a shared window's encoder keeps
// when the bandwidth is short follows the content hint, at the start of a
// share and while it runs.

#include "TestEnv.h"
#include "platform/janus/MediaPipeline.h"

#include <QtTest>

#include <gst/gst.h>

namespace {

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
    void initTestCase() { QVERIFY(gst_init_check(nullptr, nullptr, nullptr)); }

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
        QVERIFY(pipeline.StartShare(QStringLiteral("videotestsrc is-live=true"),
            QStringLiteral("audiotestsrc is-live=true wave=silence"), share));
        VerifyPrefers(pipeline, motion);
        pipeline.PreferShareMotion(!motion);
        VerifyPrefers(pipeline, !motion);
        pipeline.StopShare();
    }
};

NVCLASS_TEST_MAIN(tst_MediaPipeline)
#include "tst_mediapipeline.moc"
