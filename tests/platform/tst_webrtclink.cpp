// A connection to the media server, in a pipeline of the test's own: one
// added to a stream that runs gets the stream's start, format and segment
// before its first piece, however busy the stream is. No server is needed:
// the order is settled before anything is negotiated.

#include "GStreamerComplaints.h"
#include "TestEnv.h"
#include "platform/janus/JanusRtcEngine.h"
#include "platform/janus/WebRtcLink.h"

#include <QtTest>

#include <gst/gst.h>

#include <memory>

namespace {

// Generous: the machine is shared.
constexpr int kOfferMs = 10000;

// A stream as fast as the machine makes it, so that a piece is on its way
// through the tee whenever a connection is added.
constexpr char kFlood[] = "audiotestsrc is-live=false samplesperbuffer=48 wave=silence ! "
                          "audio/x-raw,format=S16BE,rate=48000,channels=1 ! rtpL16pay ! "
                          "tee name=sent allow-not-linked=true";

struct Stopped
{
    void operator()(GstElement* pipeline) const
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

} // namespace

class tst_WebRtcLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!JanusRtcEngine::Available())
            QSKIP("GStreamer's WebRTC element is not installed");
    }

    void aConnectionJoinsABusyStreamAtItsStart();
};

void tst_WebRtcLink::aConnectionJoinsABusyStreamAtItsStart()
{
    const std::unique_ptr<GstElement, Stopped> pipeline(gst_parse_launch(kFlood, nullptr));
    QVERIFY(pipeline);
    GstElement* tee = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sent");
    gst_object_unref(tee); // the pipeline keeps it
    QVERIFY(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
    GStreamerComplaints complaints;
    for (int round = 1; round <= 40 && complaints.Count() == 0; ++round) {
        WebRtcLink link(pipeline.get(), QStringLiteral("127.0.0.1"));
        QSignalSpy offered(&link, &WebRtcLink::LocalDescription);
        link.Send({ tee });
        // Made once the format has arrived; the connection is not taken
        // down before.
        QVERIFY2(offered.wait(kOfferMs),
            qPrintable(
                QStringLiteral("no offer in round %1; %2").arg(round).arg(complaints.Summary())));
    }
    QVERIFY2(complaints.Count() == 0, qPrintable(complaints.Summary()));
}

NVCLASS_TEST_MAIN_CORE(tst_WebRtcLink)
#include "tst_webrtclink.moc"
