// The computer's sound of a shared window, taken apart from what the client
// plays itself, on a sound server of the test's own: another program's
// tone is in it, the client's own sound is not, and the route plays
// nothing on the output itself (the client does); the user's routing is as
// it was once the route ends, also when the client that made it crashed.

#include "BoundProcess.h"
#include "ClockWait.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "ToneFile.h"
#include "platform/janus/ShareSoundRoute.h"

#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <memory>

using nvclass::test::BoundProcess;
using nvclass::test::SoundServer;

namespace {

// Generous: the machine is shared.
constexpr int kSoundMs = 20000;

QStringList Pactl(const QString& what)
{
    return SoundServer::Pactl({ QStringLiteral("list"), QStringLiteral("short"), what })
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A GStreamer pipeline of the test's own, for as long as it lives.
class Running
{
public:
    explicit Running(const QString& description)
        : m_pPipeline(gst_parse_launch(description.toUtf8().constData(), nullptr))
    {
        gst_element_set_state(m_pPipeline, GST_STATE_PLAYING);
    }
    ~Running()
    {
        gst_element_set_state(m_pPipeline, GST_STATE_NULL);
        gst_object_unref(m_pPipeline);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    GstElement* Pipeline() const { return m_pPipeline; }

private:
    GstElement* m_pPipeline;
};

// The loudest a source has been since the last look, from its level
// element's measurements (root mean square over 100 ms).
class Listening : public Running
{
public:
    explicit Listening(const QString& source)
        : Running(QStringLiteral("pulsesrc device=%1 ! audioconvert ! level name=meter "
                                 "interval=100000000 post-messages=true ! fakesink")
                      .arg(source))
    { }
    // Drops the measurements made so far.
    void Forget()
    {
        GstBus* bus = gst_element_get_bus(Pipeline());
        gst_bus_set_flushing(bus, TRUE);
        gst_bus_set_flushing(bus, FALSE);
        gst_object_unref(bus);
    }
    // Waits for `count` measurements; the loudest of them, in dB.
    double Loudest(int count)
    {
        GstBus* bus = gst_element_get_bus(Pipeline());
        double loudest = -700;
        for (int seen = 0; seen < count;) {
            GstMessage* message = gst_bus_timed_pop_filtered(
                bus, GstClockTime(kSoundMs) * GST_MSECOND, GST_MESSAGE_ELEMENT);
            if (!message)
                break;
            const GstStructure* s = gst_message_get_structure(message);
            if (gst_structure_has_name(s, "level")) {
                const GValue* rms = gst_structure_get_value(s, "rms");
                G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                const auto* values = static_cast<const GValueArray*>(g_value_get_boxed(rms));
                for (guint i = 0; i < values->n_values; ++i)
                    loudest = std::max(loudest,
                        g_value_get_double(
                            g_value_array_get_nth(const_cast<GValueArray*>(values), i)));
                G_GNUC_END_IGNORE_DEPRECATIONS
                ++seen;
            }
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        return loudest;
    }
};

} // namespace

class tst_ShareSoundRoute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void theOtherProgramsAreTakenAndTheClientsOwnSoundIsNot();
    void aCrashedClientsRouteIsTakenAway_data();
    void aCrashedClientsRouteIsTakenAway();
    void aLoopAnOlderClientLeftIsTakenAway();

private:
    // Another program playing a minute of a tone through the default
    // output; its process id.
    qint64 PlayTone(BoundProcess& player);

    SoundServer m_sound;
    QTemporaryDir m_files;
    QString m_strTone;
    QStringList m_lstModules; // the sound server's own
};

void tst_ShareSoundRoute::initTestCase()
{
    gst_init(nullptr, nullptr);
    QVERIFY(m_sound.Start());
    m_strTone = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(nvclass::test::WriteTone(m_strTone, 60000, 660));
    m_lstModules = Pactl(QStringLiteral("modules"));
}

// Whatever a case did, the sound server is as the test started it.
void tst_ShareSoundRoute::cleanup()
{
    NVCLASS_CLOCK_COMPARE(Pactl(QStringLiteral("modules")), m_lstModules, kSoundMs);
}

qint64 tst_ShareSoundRoute::PlayTone(BoundProcess& player)
{
    player.start(QStringLiteral("paplay"), { m_strTone });
    player.waitForStarted();
    return player.processId();
}

// The program playing before the route, and one starting while it stands,
// are moved to the client's sink; the client's own sound stays where it
// is. The source holds a program's tone (one at a time: two tones alike
// may cancel out), and nothing once they end, while the client still
// plays. The route does not play a program's sound on to the output: the
// client does, and the user would hear it twice. When the route ends the
// program is back on the output.
void tst_ShareSoundRoute::theOtherProgramsAreTakenAndTheClientsOwnSoundIsNot()
{
    auto own = std::make_unique<Running>(QStringLiteral(
        "audiotestsrc is-live=true wave=sine freq=440 volume=0.5 ! pulsesink device=test_sink"));
    BoundProcess before;
    const qint64 earlier = PlayTone(before);
    NVCLASS_CLOCK_COMPARE(
        SoundServer::SinkOfProgram(earlier), QStringLiteral("test_sink"), kSoundMs);

    auto route = std::make_unique<ShareSoundRoute>();
    QVERIFY(route->Start());
    QVERIFY(route->Source().endsWith(QStringLiteral(".monitor")));
    const QString sink = route->Source().chopped(int(qstrlen(".monitor")));
    QCOMPARE(SoundServer::SinkOfProgram(earlier), sink);
    QCOMPARE(SoundServer::SinkOfProgram(QCoreApplication::applicationPid()),
        QStringLiteral("test_sink"));
    Listening taken(route->Source());
    const double program = taken.Loudest(20);
    QVERIFY2(program > -20,
        qPrintable(QStringLiteral("the other program's sound is not taken: %1 dB").arg(program)));
    before.kill();
    before.waitForFinished();

    BoundProcess during;
    const qint64 later = PlayTone(during);
    NVCLASS_CLOCK_COMPARE(SoundServer::SinkOfProgram(later), sink, kSoundMs);
    during.kill();
    during.waitForFinished();
    // What was measured while they played, then what was on its way.
    taken.Forget();
    taken.Loudest(5);
    const double left = taken.Loudest(10);
    QVERIFY2(
        left < -60, qPrintable(QStringLiteral("the client's own sound is taken: %1 dB").arg(left)));

    // The output plays nothing else now; what the program played reaches
    // the client's sink meanwhile.
    own.reset();
    BoundProcess after;
    const qint64 last = PlayTone(after);
    NVCLASS_CLOCK_COMPARE(SoundServer::SinkOfProgram(last), sink, kSoundMs);
    taken.Forget();
    QVERIFY(taken.Loudest(20) > -20);
    Listening output(QStringLiteral("test_sink.monitor"));
    const double heard = output.Loudest(20);
    QVERIFY2(heard < -60,
        qPrintable(QStringLiteral("the route plays the program on the output: %1 dB").arg(heard)));
    route.reset();
    QCOMPARE(SoundServer::SinkOfProgram(last), QStringLiteral("test_sink"));
}

void tst_ShareSoundRoute::aCrashedClientsRouteIsTakenAway_data()
{
    QTest::addColumn<bool>("guarded");
    QTest::newRow("by its guard") << true;
    QTest::newRow("by the next route, where no guard could run") << false;
}

// A client killed while its route stands: the program's sound is back on
// the output and the client's sink and loop are gone, at once where its
// guard ran, else once another client makes a route.
void tst_ShareSoundRoute::aCrashedClientsRouteIsTakenAway()
{
    QFETCH(bool, guarded);
    BoundProcess player;
    const qint64 program = PlayTone(player);
    NVCLASS_CLOCK_COMPARE(
        SoundServer::SinkOfProgram(program), QStringLiteral("test_sink"), kSoundMs);
    BoundProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!guarded)
        environment.insert(QStringLiteral("PATH"), m_files.path());
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral(NVCLASS_SOUND_ROUTE_HELPER), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(client.canReadLine(), kSoundMs);
    const QString sink = QString::fromUtf8(client.readLine().trimmed()).chopped(8);
    QCOMPARE(SoundServer::SinkOfProgram(program), sink);

    client.kill();
    client.waitForFinished();
    if (!guarded) {
        QVERIFY(Pactl(QStringLiteral("sinks")).join(QLatin1Char('\n')).contains(sink));
        ShareSoundRoute next;
        QVERIFY(next.Start());
        QVERIFY(!Pactl(QStringLiteral("sinks")).join(QLatin1Char('\n')).contains(sink));
    }
    NVCLASS_CLOCK_COMPARE(
        SoundServer::SinkOfProgram(program), QStringLiteral("test_sink"), kSoundMs);
    NVCLASS_CLOCK_COMPARE(Pactl(QStringLiteral("modules")), m_lstModules, kSoundMs);
}

// A client of an older make played its sink's sound on to the output with
// a loop module; one that crashed where no guard ran left both: the next
// route takes them away, and so leaves the sound server as it was.
void tst_ShareSoundRoute::aLoopAnOlderClientLeftIsTakenAway()
{
    BoundProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted(kSoundMs));
    const QString sink = QStringLiteral("nvclass_share_%1_1").arg(ended.processId());
    QVERIFY(ended.waitForFinished(kSoundMs));
    for (const QString& module :
        { QStringLiteral("module-null-sink sink_name=%1").arg(sink),
            QStringLiteral("module-loopback source=%1.monitor sink=test_sink "
                           "source_dont_move=true")
                .arg(sink) }) {
        QVERIFY2(!SoundServer::Pactl(QStringList { QStringLiteral("load-module") }
                                     + module.split(QLatin1Char(' ')))
                      .isEmpty(),
            qPrintable(module));
    }
    ShareSoundRoute next;
    QVERIFY(next.Start());
    const QString modules = Pactl(QStringLiteral("modules")).join(QLatin1Char('\n'));
    QVERIFY2(!modules.contains(sink), qPrintable(modules));
}

NVCLASS_TEST_MAIN_CORE(tst_ShareSoundRoute)
#include "tst_sharesoundroute.moc"
