// A participant on open speakers, through the media server: what its
// speaker plays reaches its microphone at full level, as in a small room,
// built with the sound server: the speaker is a null sink, the microphone
// is remapped from the speaker's monitor, and the participant's own voice
// is played into the speaker too, as the air mixes them. (A loopback module
// between two null sinks, speaker and air, delays the speaker by 0.3 to
// 1 s, drifting by some 10 ms a second while it settles: no room does.)
// The others must not hear the room's voices back from it, and must hear
// it when it speaks; nor the other programs' sound it shares, back from
// its microphone. Voices are speech-like: syllables of uneven length with
// pauses between, each gliding in pitch. (Steady tones flatter a canceller:
// it takes them out however far its copy of them wanders.) The computer's
// programs play into the room too: the speaker is the default output.

#include "BoundProcess.h"
#include "ClockWait.h"
#include "DriftingMicrophone.h"
#include "MediaLesson.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QScopeGuard>
#include <QTest>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using nvclass::test::BoundProcess;
using nvclass::test::SoundServer;

namespace {

// Generous: the echo canceller takes a few seconds of the room's voices to
// learn the room, and on a starved machine the sound server drops pieces
// of the microphone now and then, each a jump it must follow again.
constexpr int kLearnMs = 240000;
// Each measurement spans whole syllables and pauses of both voices.
constexpr int kReportMs = 1200;
// How far below the direct voice the room's voices may come back, at most.
constexpr double kEchoBelowDecibels = 25;
// Pieces of sound (20 ms each) that make a measurement: half of its span.
constexpr quint64 kFlowingPieces = kReportMs / 20 / 2;
// Measurements in a row that must each hold for the room to be learnt.
constexpr int kHeldReports = 5;
// Measurements where the room's voices come back less far down than a
// measurement may, of all those measured: a few, where the sound server
// held up the microphone or the network tore the sound as the canceller
// adapted.
constexpr int kBackAllowed = 3;

// Speech around `pitch`, gliding up to 6 % either way; `seed` picks which.
QString Voice(int pitch, int seed)
{
    return QStringLiteral("driftingmicrophone hertz=%1 glide=0.06 seed=%2").arg(pitch).arg(seed);
}

double Decibels(float level)
{
    return level > 0 ? 20 * std::log10(double(level)) : -120;
}

// A sound played into a sink of the sound server, for as long as it lives.
class Playing
{
public:
    Playing(const QString& source, const QString& sink)
        : m_pPipeline(
            gst_parse_launch((source + QStringLiteral(" ! audioconvert ! pulsesink device=") + sink)
                                 .toUtf8()
                                 .constData(),
                nullptr))
    {
        gst_element_set_state(m_pPipeline, GST_STATE_PLAYING);
    }
    ~Playing()
    {
        gst_element_set_state(m_pPipeline, GST_STATE_NULL);
        gst_object_unref(m_pPipeline);
    }
    Playing(const Playing&) = delete;
    Playing& operator=(const Playing&) = delete;

private:
    GstElement* m_pPipeline;
};

} // namespace

class tst_JanusEcho : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theRoomsVoicesDoNotComeBackFromOpenSpeakers_data();
    void theRoomsVoicesDoNotComeBackFromOpenSpeakers();
    void aSharedProgramDoesNotComeBackFromOpenSpeakers();

private:
    // The teacher speaking, a student on open speakers and a listener.
    struct Lesson
    {
        std::unique_ptr<MediaClient> teacher;
        std::unique_ptr<MediaClient> student;
        std::unique_ptr<MediaClient> listener;
    };

    std::unique_ptr<MediaClient> JoinWith(int member, const QString& source, const QString& sink,
        const NetworkTrial::Conditions& network = {});
    // All join, and the student's echo canceller learns the room: the
    // room's voices stay down, measurement after measurement.
    void JoinAndLearn(Lesson& lesson, const NetworkTrial::Conditions& network = {});
    // Waits for the listener's next volume report.
    bool NextReport(MediaClient& listener);
    // Waits until `holds` is true at kHeldReports of the listener's reports
    // in a row (a report it does not judge, none, breaks no row); false
    // when the reports stopped or that never came.
    bool HeldInARow(MediaClient& listener, const std::function<std::optional<bool>()>& holds);
    // How far below the direct voice the room's voices came back in the
    // last report, from the student's microphone; none while that did not
    // flow (a sound that a starved machine holds up measures as silence).
    std::optional<double> Below(
        const MediaClient& listener, const MediaClient& speaker, const MediaClient& room);
    // Whether the room's voices come back at least 25 dB down in the last
    // report, where measured.
    std::optional<bool> VoicesDown(const Lesson& lesson);
    // Over the next `measured` measurements the room's voices stay 25 dB
    // down in the median, and `least` dB down in all but a few.
    void VerifyStaysDown(MediaClient& listener, const MediaClient& speaker,
        const MediaClient& room, int measured, double least);
    QString Levels(MediaClient& listener, const MediaClient& speaker, const MediaClient& room);

    SoundServer m_sound;
    quint64 m_dwRoomPieces = 0; // of the student's sound, at the last report
    MediaLesson m_lesson;
    QStringList m_lstModules;
    QString m_strDefaultSink; // the sound server's, before the room's
};

void tst_JanusEcho::initTestCase()
{
    if (!JanusRtcEngine::Available())
        QSKIP("GStreamer's WebRTC element is not installed");
    QVERIFY(m_sound.Start());
    QVERIFY(nvclass::test::RegisterDriftingMicrophone());
    const QList<QStringList> room {
        { QStringLiteral("module-null-sink"), QStringLiteral("sink_name=room_speaker") },
        { QStringLiteral("module-remap-source"), QStringLiteral("master=room_speaker.monitor"),
            QStringLiteral("source_name=room_mic") },
    };
    for (const QStringList& module : room) {
        const QString index
            = SoundServer::Pactl(QStringList { QStringLiteral("load-module") } + module).trimmed();
        QVERIFY2(!index.isEmpty(), qPrintable(module.join(QLatin1Char(' '))));
        m_lstModules.prepend(index);
    }
    m_strDefaultSink = SoundServer::Pactl({ QStringLiteral("get-default-sink") }).trimmed();
    SoundServer::Pactl({ QStringLiteral("set-default-sink"), QStringLiteral("room_speaker") });
    QVERIFY(m_lesson.Start());
}

void tst_JanusEcho::cleanupTestCase()
{
    SoundServer::Pactl({ QStringLiteral("set-default-sink"), m_strDefaultSink });
    for (const QString& module : qAsConst(m_lstModules))
        SoundServer::Pactl({ QStringLiteral("unload-module"), module });
}

std::unique_ptr<MediaClient> tst_JanusEcho::JoinWith(
    int member, const QString& source, const QString& sink, const NetworkTrial::Conditions& network)
{
    auto client = std::make_unique<MediaClient>(m_lesson.Member(member));
    JanusRtcEngine::Options options = MediaClient::Defaults(false);
    options.audioSource = source;
    options.audioSink = sink;
    options.network = network;
    client->engine.SetOptions(options);
    QString appId;
    const QString key = m_lesson.FetchKey(client->uid, &appId);
    if (!client->Join(appId.isEmpty() ? m_lesson.Server().Url() : appId, key, m_lesson.Room()))
        return nullptr;
    client->engine.EnableAudioVolumeIndication(kReportMs, 0, false);
    return client;
}

bool tst_JanusEcho::NextReport(MediaClient& listener)
{
    const int reports = listener.remoteReports;
    return QTest::qWaitFor([&] { return listener.remoteReports > reports; }, kMediaMs);
}

bool tst_JanusEcho::HeldInARow(
    MediaClient& listener, const std::function<std::optional<bool>()>& holds)
{
    int held = 0;
    const bool done = QTest::qWaitFor(
        [&] {
            if (!NextReport(listener))
                return true;
            if (const std::optional<bool> now = holds())
                held = *now ? held + 1 : 0;
            return held >= kHeldReports;
        },
        kLearnMs);
    return done && held >= kHeldReports;
}

std::optional<double> tst_JanusEcho::Below(
    const MediaClient& listener, const MediaClient& speaker, const MediaClient& room)
{
    const quint64 pieces = listener.engine.RemoteAudioBuffers(room.uid);
    const quint64 flow = pieces - std::exchange(m_dwRoomPieces, pieces);
    const double direct = Decibels(listener.engine.RemoteAudioLevel(speaker.uid));
    if (flow < kFlowingPieces || direct <= -40)
        return std::nullopt;
    return direct - Decibels(listener.engine.RemoteStreamLevel(room.uid, false));
}

std::optional<bool> tst_JanusEcho::VoicesDown(const Lesson& lesson)
{
    const std::optional<double> below = Below(*lesson.listener, *lesson.teacher, *lesson.student);
    if (!below)
        return std::nullopt;
    return *below >= kEchoBelowDecibels;
}

void tst_JanusEcho::JoinAndLearn(Lesson& lesson, const NetworkTrial::Conditions& network)
{
    lesson.teacher = JoinWith(0, Voice(1130, 1), QStringLiteral("fakesink sync=true"));
    lesson.student = JoinWith(1, QStringLiteral("pulsesrc device=room_mic"),
        QStringLiteral("pulsesink device=room_speaker"), network);
    lesson.listener = JoinWith(2, Voice(700, 2), QStringLiteral("fakesink sync=true"));
    QVERIFY(lesson.teacher && lesson.student && lesson.listener);
    MediaClient& listener = *lesson.listener;
    QTRY_VERIFY_WITH_TIMEOUT(
        listener.engine.RemoteAudioLevel(lesson.teacher->uid) > 0.02f, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(listener.remote.contains(lesson.student->uid), kMediaMs);

    m_dwRoomPieces = listener.engine.RemoteAudioBuffers(lesson.student->uid);
    QVERIFY2(HeldInARow(listener, [&] { return VoicesDown(lesson); }),
        qPrintable(QStringLiteral("the room's voices come back: %1")
                       .arg(Levels(listener, *lesson.teacher, *lesson.student))));
    qInfo().noquote() << "Learnt:" << Levels(listener, *lesson.teacher, *lesson.student);
}

void tst_JanusEcho::VerifyStaysDown(MediaClient& listener, const MediaClient& speaker,
    const MediaClient& room, int measured, double least)
{
    std::vector<double> below;
    const bool done = QTest::qWaitFor(
        [&] {
            if (!NextReport(listener))
                return true;
            if (const std::optional<double> now = Below(listener, speaker, room))
                below.push_back(*now);
            return int(below.size()) >= measured;
        },
        kLearnMs);
    QVERIFY2(done && int(below.size()) >= measured, "the listener's reports stopped");
    std::sort(below.begin(), below.end());
    const double median = below[below.size() / 2];
    const auto back
        = std::count_if(below.begin(), below.end(), [&](double dB) { return dB < least; });
    const QString found = QStringLiteral("the room's voices came back %1 dB down in the median, "
                                         "in %2 of %3 measurements less than %4 dB down, "
                                         "%5 dB down at worst")
                              .arg(median, 0, 'f', 1)
                              .arg(back)
                              .arg(below.size())
                              .arg(least)
                              .arg(below.front(), 0, 'f', 1);
    QVERIFY2(median >= kEchoBelowDecibels && back <= kBackAllowed, qPrintable(found));
    qInfo().noquote() << found;
}

QString tst_JanusEcho::Levels(
    MediaClient& listener, const MediaClient& speaker, const MediaClient& room)
{
    return QStringLiteral("the direct voice at %1 dB, the participant on speakers at %2 dB")
        .arg(Decibels(listener.engine.RemoteAudioLevel(speaker.uid)), 0, 'f', 1)
        .arg(Decibels(listener.engine.RemoteAudioLevel(room.uid)), 0, 'f', 1);
}

// The teacher and a third participant speak; a student hears them on open
// speakers, its microphone open. Once the student's echo canceller has
// learnt the room, the third hears the room's voices back from the student
// at least 25 dB below the teacher's own voice, measurement after
// measurement for two minutes: the microphone's device, held up now and then by the
// sound server, must not move the echo away from where the canceller
// looks for it. Then the student speaks too, in the middle of the
// teacher's voice: it is heard. The same where the student's network loses
// packets and stalls, which tears what it plays.
void tst_JanusEcho::theRoomsVoicesDoNotComeBackFromOpenSpeakers_data()
{
    // On a torn network each stall may move what is heard, and the
    // canceller follows: there, the room's voices may come back less far
    // down for a moment, though never almost as loud as the direct voice.
    QTest::addColumn<double>("lossShare");
    QTest::addColumn<int>("jitterMs");
    QTest::addColumn<int>("measured");
    QTest::addColumn<double>("least");
    QTest::newRow("a clean network") << 0.0 << 0 << 100 << kEchoBelowDecibels;
    QTest::newRow("5 % lost, stalls of 100 ms") << 0.05 << 100 << 30 << 10.0;
}

void tst_JanusEcho::theRoomsVoicesDoNotComeBackFromOpenSpeakers()
{
    QFETCH(double, lossShare);
    QFETCH(int, jitterMs);
    QFETCH(int, measured);
    QFETCH(double, least);
    NetworkTrial::Conditions network;
    network.lossShare = lossShare;
    network.jitterMs = jitterMs;
    Lesson lesson;
    JoinAndLearn(lesson, network);
    if (QTest::currentTestFailed())
        return;
    MediaClient* teacher = lesson.teacher.get();
    MediaClient* student = lesson.student.get();
    MediaClient* listener = lesson.listener.get();
    VerifyStaysDown(*listener, *teacher, *student, measured, least);
    if (QTest::currentTestFailed())
        return;

    Playing speaking(Voice(300, 3), QStringLiteral("room_speaker"));
    const bool heard = QTest::qWaitFor(
        [&] {
            if (!NextReport(*listener))
                return true;
            return Decibels(listener->engine.RemoteAudioLevel(student->uid)) > -30;
        },
        kMediaMs);
    QVERIFY2(heard,
        qPrintable(QStringLiteral("the student is not heard: %1")
                       .arg(Levels(*listener, *teacher, *student))));
    qInfo().noquote() << "Both speaking:" << Levels(*listener, *teacher, *student);
    QVERIFY(teacher->errors.isEmpty() && student->errors.isEmpty() && listener->errors.isEmpty());
}

// The student shares a window with the computer's sound while another
// program plays a steady tone into the room. The listener hears the tone
// in the share's sound, and back from the student's microphone at least
// 25 dB below that, while the room's voices stay down there, measurement
// after measurement: the canceller is told what the speakers play of the
// programs, as of the voices.
void tst_JanusEcho::aSharedProgramDoesNotComeBackFromOpenSpeakers()
{
    Lesson lesson;
    JoinAndLearn(lesson);
    if (QTest::currentTestFailed())
        return;
    MediaClient& student = *lesson.student;
    MediaClient& listener = *lesson.listener;
    BoundProcess window;
    window.start(QStringLiteral(NVCLASS_WINDOW_HELPER), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(window.canReadLine(), kMediaMs);
    const qint64 windowId = window.readLine().trimmed().toLongLong();
    BoundProcess program;
    program.start(QStringLiteral("gst-launch-1.0"),
        QStringLiteral("-q audiotestsrc is-live=true wave=sine freq=660 volume=0.3 ! "
                       "audioconvert ! pulsesink")
            .split(QLatin1Char(' ')));
    QVERIFY(program.waitForStarted(kMediaMs));
    // Also where a check fails: the share stops before its window goes,
    // since a capture that finds its window gone ends this process (the
    // test runs without Qt's X connection, so X's own error handler exits).
    const auto ending = qScopeGuard([&] {
        student.engine.StopScreenCapture();
        for (QProcess* process : { &program, &window }) {
            process->kill();
            process->waitForFinished();
        }
    });
    NVCLASS_CLOCK_COMPARE(SoundServer::SinkOfProgram(program.processId()),
        QStringLiteral("room_speaker"), kMediaMs);

    QCOMPARE(student.engine.EnableLoopbackRecording(true, QStringLiteral("microphone")), 0);
    QCOMPARE(student.engine.StartScreenCaptureByWindowId(windowId, QRect(), {}), 0);
    const auto levels = [&] {
        return QStringLiteral("%1; the program in the share at %2 dB, the microphone at %3 dB")
            .arg(Levels(listener, *lesson.teacher, student))
            .arg(Decibels(listener.engine.RemoteStreamLevel(student.uid, true)), 0, 'f', 1)
            .arg(Decibels(listener.engine.RemoteStreamLevel(student.uid, false)), 0, 'f', 1);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(listener.engine.RemoteStreamLevel(student.uid, true) > 0.05f,
        qPrintable(levels()), kMediaMs);
    const bool cancelled = HeldInARow(listener, [&]() -> std::optional<bool> {
        const std::optional<bool> voicesDown = VoicesDown(lesson);
        const double shared = Decibels(listener.engine.RemoteStreamLevel(student.uid, true));
        if (!voicesDown || shared <= -40)
            return std::nullopt;
        const double microphone = Decibels(listener.engine.RemoteStreamLevel(student.uid, false));
        return *voicesDown && shared - microphone >= kEchoBelowDecibels;
    });
    QVERIFY2(cancelled, qPrintable(QStringLiteral("the program comes back: %1").arg(levels())));
    qInfo().noquote() << "Shared:" << levels();
    QCOMPARE(student.engine.StopScreenCapture(), 0);
    QVERIFY(lesson.teacher->errors.isEmpty() && student.errors.isEmpty()
        && listener.errors.isEmpty());
}

NVCLASS_TEST_MAIN_CORE(tst_JanusEcho)
#include "tst_janusecho.moc"
