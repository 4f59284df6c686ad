// Connections to the media server, in pipelines of the test's own, without
// a server: one added to a stream that runs gets the stream's start, format
// and segment before its first piece, however busy the stream is; only
// the video sent is offered for resending; a voice that crosses a bad
// network is still heard at the speaker of a sound server of the test's
// own.

#include "GStreamerComplaints.h"
#include "LogCapture.h"
#include "SoundMonitor.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "core/Timings.h"
#include "platform/janus/JanusRtcEngine.h"
#include "platform/janus/WebRtcLink.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gst/gst.h>

#include <limits>
#include <atomic>
#include <memory>
#include <utility>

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
    void onlyTheVideoSentIsResent();
    void theToneIsHeardAfterAStallWithLostAndLatePackets();
    void aSoundNoLongerHeardIsDecodedAnew();
    void anUnreadableOfferIsToldAndAnsweredWithNothing();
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

namespace {

// A camera's and a microphone's streams, each behind a tee as a sending
// link takes them.
constexpr char kCameraAndMicrophone[]
    = "videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=10/1 ! "
      "vp8enc deadline=1 ! rtpvp8pay pt=96 ! tee name=camera allow-not-linked=true "
      "audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=1 ! opusenc ! "
      "rtpopuspay pt=97 ! tee name=microphone allow-not-linked=true";

// What a description's section of `media` ("video", "audio") asks for
// against loss: "nack" for the requests of what was lost, "rtx" for a
// retransmission stream, "-" for neither.
QString AgainstLoss(const QString& sdp, const QString& media)
{
    const QStringList sections = sdp.split(QStringLiteral("\r\nm="));
    for (const QString& section : sections) {
        if (!section.startsWith(media + QLatin1Char(' ')))
            continue;
        QStringList asked;
        if (section.contains(QRegularExpression(
                QStringLiteral("^a=rtcp-fb:\\d+ nack\\r?$"), QRegularExpression::MultilineOption)))
            asked << QStringLiteral("nack");
        if (section.contains(QRegularExpression(
                QStringLiteral("^a=rtpmap:\\d+ rtx/"), QRegularExpression::MultilineOption)))
            asked << QStringLiteral("rtx");
        return asked.isEmpty() ? QStringLiteral("-") : asked.join(QLatin1Char(' '));
    }
    return QStringLiteral("no %1").arg(media);
}

} // namespace

// A sending link offers the video's requests for what the far side lost
// and a retransmission stream for it, and neither for the sound: the media
// server drops a sound retransmission stream, and the sound mends itself
// from its in-band redundancy.
void tst_WebRtcLink::onlyTheVideoSentIsResent()
{
    const std::unique_ptr<GstElement, Stopped> pipeline(
        gst_parse_launch(kCameraAndMicrophone, nullptr));
    QVERIFY(pipeline);
    QVERIFY(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
    QList<GstElement*> tees;
    for (const char* name : { "camera", "microphone" }) {
        GstElement* tee = gst_bin_get_by_name(GST_BIN(pipeline.get()), name);
        gst_object_unref(tee); // the pipeline keeps it
        tees << tee;
    }
    WebRtcLink link(pipeline.get(), QStringLiteral("127.0.0.1"));
    QSignalSpy offered(&link, &WebRtcLink::LocalDescription);
    link.Send(tees);
    QVERIFY(offered.wait(kOfferMs));
    const QString sdp = offered.at(0).at(1).toString();
    QCOMPARE(AgainstLoss(sdp, QStringLiteral("video")), QStringLiteral("nack rtx"));
    QCOMPARE(AgainstLoss(sdp, QStringLiteral("audio")), QStringLiteral("-"));
}

namespace {

// How long a tone may take to be heard at the speaker: a first connection
// makes its certificate, and the machine is shared.
constexpr int kHearMs = 30000;
// Two seconds of the tone heard without a break.
constexpr int kHeardWindows = 2000 / SoundMonitor::kPieceMs;

// Packets on their way from the network into a receiving connection,
// before its jitter buffer. Nothing passes while the network is down. Once
// it is up, every other packet is lost for a second; then one is held back,
// the `lost` after it never arrive, and it arrives together with the one
// after them, as from a bad network that stalls as a call starts.
// Retransmissions are lost too.
// The packets pass on streaming threads.
class StallingNetwork
{
public:
    explicit StallingNetwork(int lost)
        : m_dwLost(lost)
    {
    }
    ~StallingNetwork()
    {
        if (m_pHeld)
            gst_buffer_unref(m_pHeld);
    }
    // Stands in front of every connection in `pipeline`, as they receive.
    void Watch(GstElement* pipeline)
    {
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            GstElement* element = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(element);
            if (factory && qstrcmp(GST_OBJECT_NAME(factory), "rtpbin") == 0)
                g_signal_connect(element, "pad-added", G_CALLBACK(&StallingNetwork::OnPad), this);
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
    }
    void Up() { m_bUp.store(true); }
    int Passed() const { return m_dwPassed.load(); }

private:
    static void OnPad(GstElement*, GstPad* pad, gpointer self)
    {
        if (QByteArray(GST_PAD_NAME(pad)).startsWith("recv_rtp_sink_"))
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &StallingNetwork::OnPacket, self,
                nullptr);
    }

    static GstPadProbeReturn OnPacket(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* net = static_cast<StallingNetwork*>(self);
        if (net->m_bReleasing)
            return GST_PAD_PROBE_OK;
        GstBuffer* packet = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!net->m_bUp.load() || !IsOpus(packet))
            return GST_PAD_PROBE_DROP;
        const int nth = net->m_dwSeen++;
        if (nth < kPatchy)
            return nth % 2 == 0 ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
        if (nth == kPatchy) {
            net->m_pHeld = gst_buffer_ref(packet);
            return GST_PAD_PROBE_DROP;
        }
        if (nth <= kPatchy + net->m_dwLost)
            return GST_PAD_PROBE_DROP;
        if (GstBuffer* held = std::exchange(net->m_pHeld, nullptr)) {
            // It arrives now, a moment before the packet that follows it.
            held = gst_buffer_make_writable(held);
            const GstClockTime now = GST_BUFFER_DTS_OR_PTS(packet);
            GST_BUFFER_DTS(held) = GST_BUFFER_PTS(held)
                = GST_CLOCK_TIME_IS_VALID(now) && now > kMoment ? now - kMoment : now;
            net->m_bReleasing = true;
            gst_pad_chain(pad, held);
            net->m_bReleasing = false;
            ++net->m_dwPassed;
        }
        ++net->m_dwPassed;
        return GST_PAD_PROBE_OK;
    }

    // The tone's packets; retransmissions come with a payload type of
    // their own, in the low seven bits of an RTP packet's second byte.
    static bool IsOpus(GstBuffer* packet)
    {
        guint8 header[2] = {};
        return gst_buffer_extract(packet, 0, header, 2) == 2 && (header[1] & 0x7f) == kOpusType;
    }

    static constexpr int kOpusType = 97;
    // Packets at the start of which every other one is lost: the sound is
    // played from then on, and the receiver never sees two in a row, so it
    // knows no spacing between them yet.
    static constexpr int kPatchy = 50;
    static constexpr GstClockTime kMoment = GST_MSECOND;
    const int m_dwLost;
    std::atomic<bool> m_bUp { false };
    std::atomic<int> m_dwPassed { 0 };
    // On the receiving connection's streaming thread:
    int m_dwSeen = 0;
    bool m_bReleasing = false;
    GstBuffer* m_pHeld = nullptr;
};

// A tone sent over one connection and played by another, in one pipeline,
// as a participant's voice reaches another: through a network of the
// test's own between the payloader and the sending connection.
struct Call
{
    Call()
        : pipeline(gst_parse_launch(
            "audiotestsrc is-live=true wave=sine freq=440 volume=0.5 ! audioconvert ! "
            "audioresample ! audio/x-raw,rate=48000,channels=1 ! opusenc bitrate=32000 "
            "inband-fec=true packet-loss-percentage=5 ! rtpopuspay pt=97 ! "
            "tee name=sent allow-not-linked=true",
            nullptr))
    {
    }

    GstElement* Element(const char* name) const
    {
        GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline.get()), name);
        gst_object_unref(element); // the pipeline keeps it
        return element;
    }

    // The connections join the running pipeline; the receiver's sound
    // plays into `player` (a launch description).
    bool Start(const QString& player)
    {
        if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return false;
        sender = std::make_unique<WebRtcLink>(pipeline.get(), QStringLiteral("127.0.0.1"));
        receiver = std::make_unique<WebRtcLink>(pipeline.get(), QStringLiteral("127.0.0.1"));
        WebRtcLink* to = receiver.get();
        WebRtcLink* from = sender.get();
        QObject::connect(from, &WebRtcLink::LocalDescription, to,
            [to](const QString&, const QString& sdp) { to->AcceptOffer(sdp); });
        QObject::connect(to, &WebRtcLink::LocalDescription, from,
            [from](const QString&, const QString& sdp) { from->AcceptAnswer(sdp); });
        QObject::connect(from, &WebRtcLink::LocalCandidate, to, &WebRtcLink::AcceptCandidate);
        QObject::connect(to, &WebRtcLink::LocalCandidate, from, &WebRtcLink::AcceptCandidate);
        receiver->Receive([](const QImage&) {}, [](const char*, int) {}, player);
        sender->Send({ Element("sent") });
        return true;
    }

    // Both connections are through.
    bool Connected() const
    {
        int connected = 0;
        GstIterator* all = gst_bin_iterate_recurse(GST_BIN(pipeline.get()));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(all, &item) == GST_ITERATOR_OK) {
            GObject* element = G_OBJECT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(element));
            GParamSpec* state = g_object_class_find_property(
                G_OBJECT_GET_CLASS(element), "connection-state");
            if (factory && qstrcmp(GST_OBJECT_NAME(factory), "webrtcbin") == 0 && state
                && G_IS_PARAM_SPEC_ENUM(state)) {
                gint value = 0;
                g_object_get(element, "connection-state", &value, nullptr);
                const GEnumValue* named
                    = g_enum_get_value(G_PARAM_SPEC_ENUM(state)->enum_class, value);
                connected += named && qstrcmp(named->value_nick, "connected") == 0;
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(all);
        return connected == 2;
    }

    const std::unique_ptr<GstElement, Stopped> pipeline;
    // Taken out of the pipeline before it stops.
    std::unique_ptr<WebRtcLink> sender;
    std::unique_ptr<WebRtcLink> receiver;
};

} // namespace

// A network that stalls as a call starts leaves the receiver many packets
// to report lost at once, each with a sliver of the time between the two
// it got, too short to conceal. Each such gap used to leave the decoder a
// piece behind for good, so that everything it made after came later than
// its time, until the speaker played none of it; the tone is heard.
void tst_WebRtcLink::theToneIsHeardAfterAStallWithLostAndLatePackets()
{
    // Heard as it comes, not after its decoding is started again.
    Timings::Instance().soundStallMs = std::numeric_limits<int>::max();
    const auto restore = qScopeGuard([] { Timings::Instance().Reset(); });
    nvclass::test::SoundServer sound;
    QVERIFY(sound.Start());
    Call call;
    QVERIFY(call.pipeline);
    StallingNetwork network(60);
    SoundMonitor speaker(QStringLiteral("test_sink"));
    QVERIFY(call.Start(QStringLiteral("pulsesink device=test_sink")));
    network.Watch(call.pipeline.get());
    QTRY_VERIFY_WITH_TIMEOUT(call.Connected(), kHearMs);
    network.Up();
    QTRY_VERIFY_WITH_TIMEOUT(call.receiver->AudioBuffers() > 0, kHearMs);
    QTRY_VERIFY2_WITH_TIMEOUT(speaker.LongestRun() >= kHeardWindows,
        qPrintable(QStringLiteral("longest run of the tone heard: %1 x 50 ms, %2 packets passed")
                       .arg(speaker.LongestRun())
                       .arg(network.Passed())),
        kHearMs);
}

namespace {

// Keeps every piece that crosses `pad` from the player, as a decoder whose
// output stopped while its input goes on.
GstPadProbeReturn Withhold(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

} // namespace

// Sound the speaker stops playing while its packets still arrive (here its
// pieces stop reaching the player) is noticed, logged, and decoded anew:
// the tone comes back without anyone joining again.
void tst_WebRtcLink::aSoundNoLongerHeardIsDecodedAnew()
{
    nvclass::test::SoundServer sound;
    QVERIFY(sound.Start());
    Call call;
    QVERIFY(call.pipeline);
    SoundMonitor speaker(QStringLiteral("test_sink"));
    QVERIFY(call.Start(QStringLiteral("identity name=stuck ! pulsesink device=test_sink")));
    QTRY_VERIFY_WITH_TIMEOUT(speaker.LongestRun() >= kHeardWindows, kHearMs);

    nvclass::test::LogCapture log;
    GstPad* stuck = gst_element_get_static_pad(call.Element("stuck"), "src");
    gst_pad_add_probe(stuck, GST_PAD_PROBE_TYPE_BUFFER, &Withhold, nullptr, nullptr);
    gst_object_unref(stuck);
    speaker.Restart();
    QTRY_VERIFY_WITH_TIMEOUT(speaker.Silent() >= kHeardWindows / 2, kHearMs);
    speaker.Restart();
    QTRY_VERIFY2_WITH_TIMEOUT(speaker.LongestRun() >= kHeardWindows,
        qPrintable(QStringLiteral("longest run of the tone heard: %1 x 50 ms")
                       .arg(speaker.LongestRun())),
        kHearMs);
    QVERIFY(nvclass::test::LogCapture::count(QStringLiteral("decoding it anew")) >= 1);
}

// The media server's offer arrives garbled (a proxy cut it): the log says
// so, nothing is answered, and the link goes as it came.
void tst_WebRtcLink::anUnreadableOfferIsToldAndAnsweredWithNothing()
{
    const std::unique_ptr<GstElement, Stopped> pipeline(gst_pipeline_new(nullptr));
    nvclass::test::LogCapture log;
    auto link = std::make_unique<WebRtcLink>(pipeline.get(), QStringLiteral("127.0.0.1"));
    QSignalSpy answered(link.get(), &WebRtcLink::LocalDescription);
    link->AcceptOffer(QStringLiteral("v=0\r\no=\r\nm=\r\n"));
    QVERIFY2(
        nvclass::test::LogCapture::contains(QStringLiteral("that participant's media stays away")),
        qPrintable(nvclass::test::LogCapture::warnings().join(QLatin1Char('\n'))));
    link.reset();
    QCoreApplication::processEvents();
    QCOMPARE(answered.count(), 0);
}

NVCLASS_TEST_MAIN_CORE(tst_WebRtcLink)
#include "tst_webrtclink.moc"
