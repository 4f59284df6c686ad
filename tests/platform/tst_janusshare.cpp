// Window sharing over the networked engine, on the X server the test runs
// on: a helper program's window reaches the others in the sharer's view in
// place of its camera, with the computer's sound when that is asked for:
// what other programs play, never what the sharer plays itself. Everyone is
// an hour into the lesson when a share starts.

#include "BoundProcess.h"
#include "ClockWait.h"
#include "GStreamerComplaints.h"
#include "LogCapture.h"
#include "MediaLesson.h"
#include "MediaServerAdmin.h"
#include "PipelineAge.h"
#include "SoundMonitor.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "ToneFile.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>
#include <QTest>

#include <gst/gst.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using nvclass::test::SoundServer;

namespace {

constexpr GstClockTime kLessonAge = GstClockTime(3600) * GST_SECOND;
const QColor kWindowColour(30, 144, 255);
const QColor kCoverColour(220, 20, 60);
// Where the helper puts its window.
const QPoint kWindowPlace(40, 80);
const QSize kCameraSize(360, 360);
const QSize kWindowSize(400, 300);
constexpr int kReportMs = 100;
// Reports of the share's sound that must be silent in a row.
constexpr int kSilentReports = 30;
// Reports searched for that silent run at most.
constexpr int kSearchedReports = 20 * kSilentReports;
// Pieces of the output's sound (50 ms each) that must carry a program's
// tone for it to be heard there.
constexpr int kHeardPieces = 20;

bool Near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 30 && qAbs(a.green() - b.green()) < 30
        && qAbs(a.blue() - b.blue()) < 30;
}

// Another program playing a tone through the default output, for as long
// as it lives. The file lasts a minute; a starved machine can take longer
// than that to hear it, so the program plays it anew each time it ends.
class Tone
{
public:
    explicit Tone(const QString& file)
        : m_strFile(file)
    {
        // Only a file played to its end starts again: a player that fails
        // (the sound server gone) is not started over and over.
        m_again = QObject::connect(&m_player,
            QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
            [this](int code, QProcess::ExitStatus status) {
                if (code == 0 && status == QProcess::NormalExit)
                    Play();
            });
        Play();
    }
    ~Tone()
    {
        QObject::disconnect(m_again);
        m_player.kill();
        m_player.waitForFinished();
    }
    Tone(const Tone&) = delete;
    Tone& operator=(const Tone&) = delete;

    // The program now playing.
    qint64 Pid() const { return m_player.processId(); }

private:
    void Play()
    {
        m_player.start(QStringLiteral("paplay"), { m_strFile });
        m_player.waitForStarted();
    }

    QString m_strFile;
    nvclass::test::BoundProcess m_player;
    QMetaObject::Connection m_again;
};

// The sound server's modules, as it lists them.
QString Modules()
{
    return nvclass::test::SoundServer::Pactl(
        { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules") });
}

// Puts a window where asked on the X server's screen, and back where it was
// when it ends. The test's X server has no window manager to intervene.
class WindowPlacing
{
public:
    explicit WindowPlacing(xcb_window_t window)
        : m_pConnection(xcb_connect(nullptr, nullptr))
        , m_window(window)
    { }
    ~WindowPlacing()
    {
        MoveTo(kWindowPlace);
        xcb_disconnect(m_pConnection);
    }
    WindowPlacing(const WindowPlacing&) = delete;
    WindowPlacing& operator=(const WindowPlacing&) = delete;

    QSize ScreenSize() const
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
        return QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    // Waits until the server has done it.
    void MoveTo(const QPoint& place)
    {
        const uint32_t values[] = { uint32_t(place.x()), uint32_t(place.y()) };
        xcb_configure_window(
            m_pConnection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        std::free(
            xcb_get_input_focus_reply(m_pConnection, xcb_get_input_focus(m_pConnection), nullptr));
    }

private:
    xcb_connection_t* m_pConnection;
    xcb_window_t m_window;
};

// Every GStreamer element put into a bin while it lives, for as long as
// the element lives; those alive outside any pipeline are kept by someone
// after they were taken out.
class ElementWatch
{
public:
    ElementWatch()
    {
        GTypeClass* bin = static_cast<GTypeClass*>(g_type_class_ref(GST_TYPE_BIN));
        m_signal = g_signal_lookup("element-added", GST_TYPE_BIN);
        m_hook = g_signal_add_emission_hook(m_signal, 0, &ElementWatch::OnAdded, this, nullptr);
        g_type_class_unref(bin);
    }
    ~ElementWatch()
    {
        g_signal_remove_emission_hook(m_signal, m_hook);
        QMutexLocker lock(&m_mutex);
        for (GObject* element : qAsConst(m_setAlive))
            g_object_weak_unref(element, &ElementWatch::OnGone, this);
    }
    ElementWatch(const ElementWatch&) = delete;
    ElementWatch& operator=(const ElementWatch&) = delete;

    // Those alive outside any pipeline, by type. An element being finalised
    // waits for the lock in OnGone, so each one looked at is still whole.
    QString Astray() const
    {
        QMutexLocker lock(&m_mutex);
        QMap<QString, int> astray;
        for (GObject* element : m_setAlive) {
            GstObject* top = GST_OBJECT(element);
            while (GST_OBJECT_PARENT(top))
                top = GST_OBJECT_PARENT(top);
            if (!GST_IS_PIPELINE(top))
                ++astray[QString::fromUtf8(G_OBJECT_TYPE_NAME(element))];
        }
        QStringList types;
        for (auto it = astray.cbegin(); it != astray.cend(); ++it)
            types << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        return types.join(QStringLiteral(", "));
    }

private:
    static gboolean OnAdded(
        GSignalInvocationHint*, guint count, const GValue* values, gpointer self)
    {
        auto* watch = static_cast<ElementWatch*>(self);
        GObject* element = count > 1 ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
        QMutexLocker lock(&watch->m_mutex);
        if (element && !watch->m_setAlive.contains(element)) {
            watch->m_setAlive.insert(element);
            g_object_weak_ref(element, &ElementWatch::OnGone, watch);
        }
        return TRUE;
    }
    static void OnGone(gpointer self, GObject* element)
    {
        auto* watch = static_cast<ElementWatch*>(self);
        QMutexLocker lock(&watch->m_mutex);
        watch->m_setAlive.remove(element);
    }

    guint m_signal = 0;
    gulong m_hook = 0;
    mutable QMutex m_mutex;
    QSet<GObject*> m_setAlive;
};

} // namespace

class tst_JanusShare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void theWindowTakesTheCamerasPlace();
    void theSharerSeesItsWindowInItsOwnView();
    void theComputersSoundGoesWithTheWindow();
    void theSharersOwnPlaybackStaysOutOfTheComputersSound();
    void aCoveredWindowIsSentWithItsOwnPixels();
    void aShareThatChangesStaysQuiet();
    void aWindowPastTheScreensEdgeIsSentWhereItIsOnScreen_data();
    void aWindowPastTheScreensEdgeIsSentWhereItIsOnScreen();
    void aWindowOffTheScreenIsNotShared();
    void aShareTheServerHangsUpIsSharedAnew();
    void sharesLeaveNoMediaObjectsBehind();

private:
    void ShareAndStop();
    // The size of the latest picture of the sharer at the viewer.
    QSize SeenSize() { return m_viewer->LastFrame(m_sharer->uid).size(); }
    QColor SeenCentre();
    // The viewer sees the shared window move, the sharer as one participant;
    // the share stopped, the camera is back.
    void VerifyWindowMovesThenStop();
    // How loud the viewer hears the sharer at its next volume report; 1
    // when reports stop coming.
    float NextShareLevel();
    // Empty when the viewer hears the share silent for kSilentReports
    // reports in a row while the sharer plays a quarter of the pieces
    // (20 ms each) of `voice` those reports span, however long a starved
    // machine takes to bring them; otherwise what it heard.
    QString QuietWhilePlaying(qint64 voice);
    // What `listener` has of `uid`'s sound, for a failure's message.
    static QString Heard(MediaClient& listener, qint64 uid);

    GStreamerComplaints m_complaints;
    std::unique_ptr<AgedPipelines> m_aged;
    nvclass::test::SoundServer m_sound;
    QTemporaryDir m_files;
    QString m_strTone; // a minute of a tone, for another program to play
    MediaLesson m_lesson;
    nvclass::test::BoundProcess m_helper;
    qint64 m_dwWindow = 0;
    std::unique_ptr<MediaClient> m_sharer;
    std::unique_ptr<MediaClient> m_viewer;
};

void tst_JanusShare::initTestCase()
{
    if (!JanusRtcEngine::Available())
        QSKIP("GStreamer's WebRTC element is not installed");
    m_aged = std::make_unique<AgedPipelines>("nvclass-media", kLessonAge);
    QVERIFY(m_sound.Start());
    m_strTone = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(nvclass::test::WriteTone(m_strTone, 60000, 660));
    QVERIFY(m_lesson.Start());
    m_helper.start(QStringLiteral(NVCLASS_WINDOW_HELPER), QStringList());
    QVERIFY(m_helper.waitForStarted(kMediaMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_helper.canReadLine(), kMediaMs);
    m_dwWindow = m_helper.readLine().trimmed().toLongLong();
    QVERIFY(m_dwWindow > 0);
    // Both without sound of their own: what is heard is the computer's. The
    // sharer plays what it hears through the sound server, as a client does.
    m_sharer = std::make_unique<MediaClient>(m_lesson.Member(0), false);
    JanusRtcEngine::Options playing = MediaClient::Defaults(false);
    playing.audioSink = QStringLiteral("pulsesink");
    m_sharer->engine.SetOptions(playing);
    QString appId;
    const QString key = m_lesson.FetchKey(m_sharer->uid, &appId);
    QVERIFY(m_sharer->Join(appId.isEmpty() ? m_lesson.Server().Url() : appId, key, m_lesson.Room()));
    m_viewer = m_lesson.Join(m_lesson.Member(1), QString(), false);
    QVERIFY(m_viewer);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

void tst_JanusShare::cleanupTestCase()
{
    m_sharer.reset();
    m_viewer.reset();
    m_helper.terminate();
    if (m_helper.state() != QProcess::NotRunning && !m_helper.waitForFinished(5000))
        m_helper.kill();
}

void tst_JanusShare::init()
{
    m_complaints.Clear();
    m_sharer->errors.clear();
    m_viewer->errors.clear();
}

// Neither side's media elements complain about what they send or receive,
// and neither side's engine reported an error.
void tst_JanusShare::cleanup()
{
    QVERIFY2(m_complaints.Count() == 0, qPrintable(m_complaints.Summary()));
    QVERIFY(m_sharer->errors.isEmpty() && m_viewer->errors.isEmpty());
}

float tst_JanusShare::NextShareLevel()
{
    const int before = m_viewer->remoteReports;
    if (!QTest::qWaitFor([&] { return m_viewer->remoteReports > before; }, kMediaMs))
        return 1;
    return m_viewer->engine.RemoteAudioLevel(m_sharer->uid);
}

// The tone's last pieces may come late on a starved machine, for seconds
// when its capture falls behind and drops what it holds: a loud report
// starts the silent run anew, for up to a minute of reports. Sound that
// goes where it must not is heard all along.
QString tst_JanusShare::Heard(MediaClient& listener, qint64 uid)
{
    return QStringLiteral("level %1 after %2 pieces of its sound")
        .arg(double(listener.engine.RemoteAudioLevel(uid)))
        .arg(listener.engine.RemoteAudioBuffers(uid));
}

QString tst_JanusShare::QuietWhilePlaying(qint64 voice)
{
    const quint64 quarter = quint64(kSilentReports * kReportMs / 20 / 4);
    float loudest = 0;
    int silent = 0;
    quint64 played = m_sharer->engine.RemoteAudioBuffers(voice);
    for (int report = 0; report < kSearchedReports; ++report) {
        const float level = NextShareLevel();
        if (level >= 0.01f) {
            loudest = std::max(loudest, level);
            silent = 0;
            played = m_sharer->engine.RemoteAudioBuffers(voice);
        } else if (++silent >= kSilentReports
            && m_sharer->engine.RemoteAudioBuffers(voice) - played >= quarter) {
            return QString();
        }
    }
    if (loudest == 0)
        return QStringLiteral("the sharer did not play the speaker's voice");
    return QStringLiteral("the share's sound is at %1 while the sharer plays the speaker's voice")
        .arg(loudest);
}

QColor tst_JanusShare::SeenCentre()
{
    const QImage frame = m_viewer->LastFrame(m_sharer->uid);
    return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

// The window arrives in its own size and colour where the camera was; the
// sharer stays one participant; when the sharing ends the camera is back.
void tst_JanusShare::theWindowTakesTheCamerasPlace()
{
    RtcScreenCaptureParams params;
    params.frameRate = 15;
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), params), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Near(SeenCentre(), kWindowColour), kMediaMs);
    VerifyWindowMovesThenStop();
    QVERIFY(m_viewer->offline.isEmpty());
    QCOMPARE(m_viewer->remote, QSet<qint64> { m_sharer->uid });
}

// The sharer's own view shows what the others see: the window while it is
// shared, the camera before and after.
void tst_JanusShare::theSharerSeesItsWindowInItsOwnView()
{
    const auto own = std::make_shared<VideoFrameSink>();
    QCOMPARE(m_sharer->engine.SetupLocalVideo({ m_sharer->uid, own, 1 }), 0);
    QCOMPARE(m_sharer->engine.StartPreview(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(own->TakeFrame().size(), kCameraSize, kMediaMs);
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(own->TakeFrame().size(), kWindowSize, kMediaMs);
    const QImage shown = own->TakeFrame();
    QVERIFY2(Near(shown.pixelColor(shown.width() / 2, shown.height() / 2), kWindowColour),
        qPrintable(shown.pixelColor(shown.width() / 2, shown.height() / 2).name()));
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(own->TakeFrame().size(), kCameraSize, kMediaMs);
    QCOMPARE(m_sharer->engine.StopPreview(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

// The sound the computer plays is sent only while asked for, with the
// window. The user hears it meanwhile as before: taken from its device, it
// is played on to it by the sharer.
void tst_JanusShare::theComputersSoundGoesWithTheWindow()
{
    Tone tone(m_strTone);
    // A failed check must not leave the share and its sound route to the
    // cases after it.
    const auto stopSharing = qScopeGuard([this] {
        m_sharer->engine.EnableLoopbackRecording(false, QStringLiteral("microphone"));
        m_sharer->engine.StopScreenCapture();
    });
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    QVERIFY(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) < 0.01f);

    QCOMPARE(m_sharer->engine.EnableLoopbackRecording(true, QStringLiteral("microphone")), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) > 0.05f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);
    QVERIFY(SoundServer::SinkOfProgram(tone.Pid()) != QStringLiteral("test_sink"));
    SoundMonitor output(QStringLiteral("test_sink"));
    QTRY_VERIFY_WITH_TIMEOUT(output.Heard() >= kHeardPieces, kMediaMs);
    QCOMPARE(m_sharer->engine.EnableLoopbackRecording(false, QStringLiteral("microphone")), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) < 0.01f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);

    QCOMPARE(m_sharer->engine.EnableLoopbackRecording(true, QStringLiteral("microphone")), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) > 0.05f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);
    m_sharer->engine.StopScreenCapture();
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) < 0.01f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);
}

// A third participant speaks; the sharer plays its voice, while another
// program plays a tone. The viewer hears the tone from the sharer's share,
// and, once the program ends, nothing: not the voice the sharer plays, nor
// the program's sound that the sharer plays on, going round. It is taken
// through a sink of the sharer's own, and is back on its device when the
// share ends, with nothing of the sharer's left in the sound server.
void tst_JanusShare::theSharersOwnPlaybackStaysOutOfTheComputersSound()
{
    auto speaker = m_lesson.Join(m_lesson.Member(2), QString(), true);
    QVERIFY(speaker);
    m_viewer->engine.EnableAudioVolumeIndication(kReportMs, 3, false);
    const auto noReports = qScopeGuard([this] { m_viewer->engine.EnableAudioVolumeIndication(0, 3, false); });
    // The speaker's steady tone passes its noise suppression, which takes
    // it down as it learns it: heard at all is what counts here.
    QTRY_VERIFY2_WITH_TIMEOUT(m_sharer->engine.RemoteAudioLevel(speaker->uid) > 0.01f,
        qPrintable(Heard(*m_sharer, speaker->uid)), kMediaMs);
    const QString modules = Modules();
    auto tone = std::make_unique<Tone>(m_strTone);
    NVCLASS_CLOCK_COMPARE(
        SoundServer::SinkOfProgram(tone->Pid()), QStringLiteral("test_sink"), kMediaMs);

    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QCOMPARE(m_sharer->engine.EnableLoopbackRecording(true, QStringLiteral("microphone")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) > 0.05f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);

    // Once what was on its way has come, three seconds of the share's sound
    // are silent, while the sharer plays the speaker's voice all along.
    tone.reset();
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) < 0.01f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);
    const QString heard = QuietWhilePlaying(speaker->uid);
    QVERIFY2(heard.isEmpty(), qPrintable(heard));

    tone = std::make_unique<Tone>(m_strTone);
    QTRY_VERIFY2_WITH_TIMEOUT(m_viewer->engine.RemoteAudioLevel(m_sharer->uid) > 0.05f,
        qPrintable(Heard(*m_viewer, m_sharer->uid)), kMediaMs);
    QVERIFY(SoundServer::SinkOfProgram(tone->Pid()) != QStringLiteral("test_sink"));
    m_sharer->engine.EnableLoopbackRecording(false, QStringLiteral("microphone"));
    m_sharer->engine.StopScreenCapture();
    NVCLASS_CLOCK_COMPARE(
        SoundServer::SinkOfProgram(tone->Pid()), QStringLiteral("test_sink"), kMediaMs);
    QCOMPARE(Modules(), modules);
    QVERIFY(speaker->errors.isEmpty());
}

// Another window over the shared one, as the screen shows it, is not what
// the others see: they see the shared window's own pixels. The X server of
// the tests offers compositing.
void tst_JanusShare::aCoveredWindowIsSentWithItsOwnPixels()
{
    QWidget cover(nullptr, Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    cover.setAttribute(Qt::WA_ShowWithoutActivating);
    cover.setStyleSheet(QStringLiteral("background: %1;").arg(kCoverColour.name()));
    cover.setGeometry(QRect(kWindowPlace, kWindowSize));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));

    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    // A covered window the capture starts to reach is blank until its
    // program paints it again, which a starved machine puts off: its own
    // pixels must come, and stay.
    QTRY_VERIFY2_WITH_TIMEOUT(
        Near(SeenCentre(), kWindowColour), qPrintable(SeenCentre().name()), kMediaMs);
    const quint64 frames = m_viewer->Frames(m_sharer->uid);
    QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    QVERIFY2(Near(SeenCentre(), kWindowColour), qPrintable(SeenCentre().name()));
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

// A share that goes on while the camera goes off and on, and that is
// stopped and started again, arrives each time.
void tst_JanusShare::aShareThatChangesStaysQuiet()
{
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);

    QCOMPARE(m_sharer->engine.EnableLocalVideo(false), 0);
    quint64 frames = m_viewer->Frames(m_sharer->uid);
    QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    QCOMPARE(SeenSize(), kWindowSize);
    QCOMPARE(m_sharer->engine.EnableLocalVideo(true), 0);

    for (int round = 0; round < 2; ++round) {
        QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
        QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
        frames = m_viewer->Frames(m_sharer->uid);
        QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    }
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

// The X server gives no pixels beyond its screen's edge: what lies on the
// screen of a window reaching past it arrives, in its colour; of a region
// of that window, only the part that lies on the screen.
void tst_JanusShare::aWindowPastTheScreensEdgeIsSentWhereItIsOnScreen_data()
{
    QTest::addColumn<QRect>("region"); // in the window; empty: all of it
    QTest::addColumn<QSize>("seen");
    // The window shows its top left 200 x 100 pixels.
    QTest::newRow("the whole window") << QRect() << QSize(200, 100);
    QTest::newRow("a region across the edge") << QRect(100, 20, 240, 60) << QSize(100, 60);
}

void tst_JanusShare::aWindowPastTheScreensEdgeIsSentWhereItIsOnScreen()
{
    QFETCH(QRect, region);
    QFETCH(QSize, seen);
    WindowPlacing placing { xcb_window_t(m_dwWindow) };
    const QSize onScreen(200, 100);
    const QSize screen = placing.ScreenSize();
    placing.MoveTo(QPoint(screen.width() - onScreen.width(), screen.height() - onScreen.height()));

    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, region, {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), seen, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(Near(SeenCentre(), kWindowColour), kMediaMs);
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

// Nothing of it could be read: the share ends, said in the log, and the
// camera stays.
void tst_JanusShare::aWindowOffTheScreenIsNotShared()
{
    WindowPlacing placing { xcb_window_t(m_dwWindow) };
    placing.MoveTo(QPoint(placing.ScreenSize().width() + 10, kWindowPlace.y()));

    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("the window is not shared.*off the screen")));
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    const quint64 frames = m_viewer->Frames(m_sharer->uid);
    QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    QCOMPARE(SeenSize(), kCameraSize);
}

// The media server hangs up the shared window's connection, as it does when
// its ICE or DTLS fails: the sharer warns of it and shares the window anew,
// and the viewer sees the window move again.
void tst_JanusShare::aShareTheServerHangsUpIsSharedAnew()
{
    nvclass::test::LogCapture log;
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    MediaServerAdmin admin(m_lesson.Server().AdminUrl(), m_lesson.Server().AdminKey());
    const std::optional<MediaServerAdmin::Handle> share
        = admin.Find(QStringLiteral("%1-screen").arg(m_sharer->uid), true);
    QVERIFY(share);
    QVERIFY(admin.HangUp(*share));
    const QString warning = QStringLiteral("hung up the own shared window (Admin API)");
    QTRY_VERIFY_WITH_TIMEOUT(
        !nvclass::test::LogCapture::warnings().filter(warning).isEmpty(), kMediaMs);
    // The camera stays off while the window is shared: what comes now is the
    // window's new connection.
    VerifyWindowMovesThenStop();
}

void tst_JanusShare::VerifyWindowMovesThenStop()
{
    const quint64 frames = m_viewer->Frames(m_sharer->uid);
    QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    QCOMPARE(SeenSize(), kWindowSize);
    QCOMPARE(m_viewer->remote, QSet<qint64> { m_sharer->uid });
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

void tst_JanusShare::ShareAndStop()
{
    QCOMPARE(m_sharer->engine.StartScreenCaptureByWindowId(m_dwWindow, QRect(), {}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kWindowSize, kMediaMs);
    const quint64 frames = m_viewer->Frames(m_sharer->uid);
    QTRY_VERIFY_WITH_TIMEOUT(m_viewer->Frames(m_sharer->uid) > frames + 15, kMediaMs);
    QCOMPARE(m_sharer->engine.StopScreenCapture(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(SeenSize(), kCameraSize, kMediaMs);
}

// A lesson holds many shares: what each one built, at the sharer (its
// capture, encoders and connection) and at the viewer (its subscription,
// decoders and sinks), goes when it ends. The first share may load what
// stays for good.
void tst_JanusShare::sharesLeaveNoMediaObjectsBehind()
{
    ShareAndStop();
    ElementWatch watch;
    for (int round = 0; round < 2 && !QTest::currentTestFailed(); ++round)
        ShareAndStop();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(watch.Astray().isEmpty(), qPrintable(watch.Astray()), kMediaMs);
}

NVCLASS_TEST_MAIN(tst_JanusShare)
#include "tst_janusshare.moc"
