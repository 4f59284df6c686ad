// Clients of the networked engine meeting in a lesson's room on a media
// server of the test's own, with keys from the local service.

#include "ClockWait.h"
#include "CuttingRelay.h"
#include "LogCapture.h"
#include "MediaLesson.h"
#include "MediaRooms.h"
#include "MediaServerAdmin.h"
#include "MediaTokens.h"
#include "SeedData.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "ToneFile.h"
#include "core/Timings.h"
#include "platform/janus/JanusRtcEngine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

using nvclass::service::ClassroomService;
using nvclass::service::MediaTokens;
using nvclass::service::ServiceSettings;

namespace {

// How much later than its pause a client's timer may try again on a loaded
// machine: far less than a pause doubled would add.
constexpr int kLateAttemptMs = 5500;

// A WAV file's format and its samples (16-bit PCM after a 44-byte header).
struct Recording
{
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QVector<qint16> samples;
};

Recording ReadRecording(const QString& path)
{
    QFile file(path);
    Recording recording;
    if (!file.open(QIODevice::ReadOnly))
        return recording;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44)
        return recording;
    recording.channels = qFromLittleEndian<quint16>(bytes.constData() + 22);
    recording.rate = qFromLittleEndian<quint32>(bytes.constData() + 24);
    recording.bits = qFromLittleEndian<quint16>(bytes.constData() + 34);
    for (int at = 44; at + 1 < bytes.size(); at += 2)
        recording.samples.append(qFromLittleEndian<qint16>(bytes.constData() + at));
    return recording;
}

// The pitch in Hz over `seconds` from the first sample louder than `loud`;
// -1 when the recording is not that long after it.
int Pitch(const Recording& recording, int loud, double seconds)
{
    const QVector<qint16>& samples = recording.samples;
    const auto first = std::find_if(samples.cbegin(), samples.cend(),
        [loud](qint16 sample) { return std::abs(sample) > loud; });
    const int start = int(first - samples.cbegin());
    const int length = int(recording.rate * seconds);
    if (start + length > samples.size())
        return -1;
    // The median time between rising zero crossings: a piece concealed after
    // a late packet on a loaded machine shortens no period it does not hold.
    std::vector<int> periods;
    int last = -1;
    for (int i = start + 1; i < start + length; ++i) {
        if (samples.at(i - 1) < 0 && samples.at(i) >= 0) {
            if (last >= 0)
                periods.push_back(i - last);
            last = i;
        }
    }
    if (periods.empty())
        return 0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return qRound(double(recording.rate) / periods[periods.size() / 2]);
}

// A participant's sound as another's volume reports saw it stop: how many
// reports came after its last piece arrived, and how many of them named it.
struct TonePause
{
    bool stopped = false;
    int reportsAfter = 0;
    int namedAfter = 0;
};

// A received sound's measurement is fresh for two report intervals and a
// late margin: at most this many reports name it after its last piece.
constexpr int kFreshReports = 3;
// Reports without a new piece that make a sound stopped.
constexpr int kQuietReports = 10;

// Waits until `listener` has had kQuietReports volume reports since the last
// piece of `uid`'s sound arrived. Counted in the engine's own reports and
// pieces, not in wall time, so that a machine that plays the sound late
// makes no difference.
TonePause WaitForThePause(MediaClient& listener, qint64 uid)
{
    quint64 pieces = listener.engine.RemoteAudioBuffers(uid);
    int reports = listener.remoteReports;
    int named = listener.heardReports.value(uid);
    const bool stopped = QTest::qWaitFor(
        [&] {
            const quint64 now = listener.engine.RemoteAudioBuffers(uid);
            if (now != pieces) {
                pieces = now;
                reports = listener.remoteReports;
                named = listener.heardReports.value(uid);
            }
            return listener.remoteReports >= reports + kQuietReports;
        },
        kMediaMs);
    return { stopped, listener.remoteReports - reports, listener.heardReports.value(uid) - named };
}

// The log's lines of the engines' warnings of connections the server hung up.
QStringList HangUpWarnings()
{
    return nvclass::test::LogCapture::warnings().filter(QStringLiteral("connecting it again"));
}

// The handles the server hung up for `reason`, as the engines logged them.
QStringList HungUpHandles(const QString& reason)
{
    const QRegularExpression line(QStringLiteral("hung up handle (\\d+) \\((.*)\\)$"));
    QStringList handles;
    for (const QString& text : nvclass::test::LogCapture::lines()) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && match.captured(2) == reason)
            handles << match.captured(1);
    }
    return handles;
}

} // namespace

class tst_JanusEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoClientsSeeAndHearEachOther();
    void fourClientsSeeEveryOther();
    void aNewMicrophoneTakesOverWhileSending();
    void aStalledMicrophoneLeavesThePictureMoving();
    void theOwnPictureShowsWhileItsPreviewRuns();
    void volumeReportsNameWhoSounds();
    void aRecordingHoldsWhatTheOthersSay();
    void theAccompanimentIsHeardByTheOthers_data();
    void theAccompanimentIsHeardByTheOthers();
    void refusedKeys_data();
    void refusedKeys();
    void aRenewedKeyJoinsAfterARefusal();
    void onlyMembersGetAKey_data();
    void onlyMembersGetAKey();
    void serviceWithoutServerKeepsTheLocalEngine();
    void aFailedFirstAttemptIsTriedAgainQuietly_data();
    void aFailedFirstAttemptIsTriedAgainQuietly();
    void aLostServerIsJoinedAgainOnceItIsBack();
    void mediaIsBackSoonAfterTheServerReturns_data();
    void mediaIsBackSoonAfterTheServerReturns();
    void aServerBackWithoutTheRoomIsJoinedOnceTheRoomIsMade();
    void aConnectionTheServerHangsUpIsMadeAgain_data();
    void aConnectionTheServerHangsUpIsMadeAgain();
    void aConnectionHungUpAgainAndAgainWaitsLongerEachTime();
    void aConnectionClosedHereIsNotMadeAgain_data();
    void aConnectionClosedHereIsNotMadeAgain();

private:
    std::unique_ptr<MediaClient> Join(qint64 uid, const QString& key = QString())
    {
        return m_lesson->Join(uid, key);
    }
    QString FetchKey(qint64 uid) { return m_lesson->FetchKey(uid); }
    // A client whose moving picture goes with the given sound source and
    // sink; null when its join is refused.
    std::unique_ptr<MediaClient> JoinWithSound(
        qint64 uid, const QString& audioSource, const QString& audioSink);
    qint64 Member(int index) const { return m_lesson->Member(index); }
    // Two members joined, each seeing and hearing the other.
    void JoinMeshed(std::unique_ptr<MediaClient>& first, std::unique_ptr<MediaClient>& second);
    // Every client sees moving pictures of every other and hears it.
    void VerifyMeshes(const QList<MediaClient*>& clients);
    // Both see and hear each other again, the pictures moving.
    void VerifyBack(MediaClient* first, MediaClient* second);
    void VerifyPauseSilences(MediaClient* player, MediaClient* listener);

    nvclass::test::SoundServer m_sound;
    std::unique_ptr<MediaLesson> m_lesson;
    MediaServer* m_server = nullptr;
    ClassroomService* m_service = nullptr;
    QString m_strRoom;
    QNetworkAccessManager m_network;
    QTemporaryDir m_files;
};

std::unique_ptr<MediaClient> tst_JanusEngine::JoinWithSound(
    qint64 uid, const QString& audioSource, const QString& audioSink)
{
    auto client = std::make_unique<MediaClient>(uid);
    JanusRtcEngine::Options options;
    options.iceAddress = QStringLiteral("127.0.0.1");
    options.videoSource = QStringLiteral("videotestsrc is-live=true pattern=ball");
    options.audioSource = audioSource;
    options.audioSink = audioSink;
    client->engine.SetOptions(options);
    if (!client->Join(m_server->Url(), FetchKey(uid), m_strRoom))
        return nullptr;
    return client;
}

void tst_JanusEngine::initTestCase()
{
    if (!JanusRtcEngine::Available())
        QSKIP("GStreamer's WebRTC element is not installed");
    QVERIFY(m_sound.Start()); // before anything lists the devices
    m_lesson = std::make_unique<MediaLesson>();
    ServiceSettings settings;
    settings.extraStudents = 4;
    QVERIFY(m_lesson->Start(settings));
    m_server = &m_lesson->Server();
    m_service = &m_lesson->Service();
    m_strRoom = m_lesson->Room();
}

void tst_JanusEngine::cleanupTestCase()
{
    m_lesson.reset();
}

void tst_JanusEngine::VerifyMeshes(const QList<MediaClient*>& clients)
{
    for (MediaClient* viewer : clients) {
        for (MediaClient* sender : clients) {
            if (viewer == sender)
                continue;
            const qint64 uid = sender->uid;
            QTRY_VERIFY2_WITH_TIMEOUT(viewer->firstFrames.contains(uid),
                qPrintable(QStringLiteral("%1 has no picture of %2 (%3 frames of it)")
                               .arg(viewer->uid)
                               .arg(uid)
                               .arg(viewer->Frames(uid))),
                kMediaMs);
            QCOMPARE(viewer->firstFrames.value(uid), QSize(360, 360));
            const quint64 before = viewer->Frames(uid);
            QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(uid) > before + 5, kMediaMs);
            QTRY_VERIFY2_WITH_TIMEOUT(viewer->engine.RemoteAudioLevel(uid) > 0.05f,
                qPrintable(QStringLiteral("%1 hears %2 at %3 after %4 sound buffers")
                               .arg(viewer->uid)
                               .arg(uid)
                               .arg(viewer->engine.RemoteAudioLevel(uid))
                               .arg(viewer->engine.RemoteAudioBuffers(uid))),
                kMediaMs);
        }
    }
}

void tst_JanusEngine::twoClientsSeeAndHearEachOther()
{
    auto first = Join(Member(0));
    auto second = Join(Member(1));
    QVERIFY(first && second);
    QTRY_COMPARE_WITH_TIMEOUT(first->joined, 1, kMediaMs);
    QTRY_COMPARE_WITH_TIMEOUT(second->joined, 1, kMediaMs);
    VerifyMeshes({ first.get(), second.get() });
    if (QTest::currentTestFailed())
        return;

    // A switched-off stream stops arriving while the other goes on (and
    // serves as the clock); switched on again, it flows again.
    const qint64 uid = second->uid;
    second->engine.EnableLocalVideo(false);
    quint64 sound = first->engine.RemoteAudioBuffers(uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->engine.RemoteAudioBuffers(uid) > sound + 25, kMediaMs);
    const quint64 frames = first->Frames(uid);
    sound = first->engine.RemoteAudioBuffers(uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->engine.RemoteAudioBuffers(uid) > sound + 50, kMediaMs);
    QCOMPARE(first->Frames(uid), frames);
    second->engine.EnableLocalVideo(true);
    QTRY_VERIFY_WITH_TIMEOUT(first->Frames(uid) > frames + 5, kMediaMs);

    second->engine.MuteLocalAudioStream(true);
    quint64 clock = first->Frames(uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->Frames(uid) > clock + 12, kMediaMs);
    sound = first->engine.RemoteAudioBuffers(uid);
    clock = first->Frames(uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->Frames(uid) > clock + 24, kMediaMs);
    QCOMPARE(first->engine.RemoteAudioBuffers(uid), sound);
    second->engine.MuteLocalAudioStream(false);
    QTRY_VERIFY_WITH_TIMEOUT(first->engine.RemoteAudioBuffers(uid) > sound + 5, kMediaMs);

    // Who leaves is gone for the other.
    second->engine.LeaveChannel();
    QTRY_VERIFY_WITH_TIMEOUT(first->offline.contains(second->uid), kMediaMs);
    QCOMPARE(first->offline.count(second->uid), 1);
    QVERIFY(first->errors.isEmpty());
    first->engine.LeaveChannel();
}

void tst_JanusEngine::fourClientsSeeEveryOther()
{
    std::vector<std::unique_ptr<MediaClient>> clients;
    QList<MediaClient*> all;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(Join(Member(i)));
        QVERIFY(clients.back());
        all.append(clients.back().get());
    }
    VerifyMeshes(all);
    if (QTest::currentTestFailed())
        return;
    clients.back()->engine.Release();
    for (int i = 0; i < 3; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(all.at(i)->offline.contains(all.at(3)->uid), kMediaMs);
}

// The microphone chosen while in the lesson replaces the old one in the
// running pipeline; the others' sound goes on.
void tst_JanusEngine::aNewMicrophoneTakesOverWhileSending()
{
    auto viewer = Join(Member(0));
    auto sender = std::make_unique<MediaClient>(Member(1));
    JanusRtcEngine::Options devices = MediaClient::Defaults(true);
    devices.audioSource.clear(); // the microphone follows the selection
    sender->engine.SetOptions(devices);
    QVERIFY(viewer && sender->Join(m_server->Url(), FetchKey(sender->uid), m_strRoom));
    QTRY_VERIFY_WITH_TIMEOUT(viewer->firstFrames.contains(sender->uid), kMediaMs);
    const QString microphone = sender->engine.Devices(RtcEngineDevice::Microphone).value(0).id;
    QCOMPARE(microphone, QStringLiteral("test_mic"));
    QCOMPARE(sender->engine.SelectDevice(RtcEngineDevice::Microphone, microphone), 0);
    QCOMPARE(sender->engine.DeviceInUse(RtcEngineDevice::Microphone), microphone);
    const quint64 sound = viewer->engine.RemoteAudioBuffers(sender->uid);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->engine.RemoteAudioBuffers(sender->uid) > sound + 50, kMediaMs);
    QCOMPARE(sender->engine.SelectDevice(RtcEngineDevice::Microphone, QStringLiteral("none")),
        int(-2));
    QVERIFY(viewer->errors.isEmpty() && sender->errors.isEmpty());
}

// A microphone whose sound server stops delivering (its source suspended,
// as a sound server does with a device that stalls) holds up nothing but
// its own sound: the camera's picture goes on arriving at the others.
void tst_JanusEngine::aStalledMicrophoneLeavesThePictureMoving()
{
    using nvclass::test::SoundServer;
    auto viewer = Join(Member(0));
    auto sender = JoinWithSound(Member(1), QStringLiteral("pulsesrc device=test_mic"),
        QStringLiteral("fakesink sync=true"));
    QVERIFY(viewer && sender);
    const qint64 uid = sender->uid;
    QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(uid) > 5, kMediaMs);

    SoundServer::Pactl({ QStringLiteral("suspend-source"), QStringLiteral("test_mic"),
        QStringLiteral("1") });
    NVCLASS_CLOCK_VERIFY(SoundServer::Pactl({ QStringLiteral("list"), QStringLiteral("sources"),
                                                QStringLiteral("short") })
                             .contains(QStringLiteral("SUSPENDED")),
        kMediaMs);
    const quint64 frames = viewer->Frames(uid);
    // A second and a half of the camera's 24 frames a second.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(uid) > frames + 36, kMediaMs);
    SoundServer::Pactl({ QStringLiteral("suspend-source"), QStringLiteral("test_mic"),
        QStringLiteral("0") });
    QVERIFY(viewer->errors.isEmpty() && sender->errors.isEmpty());
}

// The own view gets the camera's pictures only between StartPreview() and
// StopPreview(); the others' picture is the clock.
void tst_JanusEngine::theOwnPictureShowsWhileItsPreviewRuns()
{
    auto viewer = Join(Member(0));
    auto sender = Join(Member(1));
    QVERIFY(viewer && sender);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->firstFrames.contains(sender->uid), kMediaMs);
    auto own = std::make_shared<VideoFrameSink>();
    sender->engine.SetupLocalVideo({ sender->uid, own });
    auto aSecondGoesBy = [&] {
        const quint64 clock = viewer->Frames(sender->uid);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(sender->uid) > clock + 24, kMediaMs);
    };
    aSecondGoesBy();
    QCOMPARE(own->FrameCount(), quint64(0));

    QCOMPARE(sender->engine.StartPreview(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(own->FrameCount() > 12, kMediaMs);
    QCOMPARE(sender->engine.StopPreview(), 0);
    const quint64 stopped = own->FrameCount();
    aSecondGoesBy();
    aSecondGoesBy();
    // Only the pictures already past the preview's valve may still come (one
    // passing it, and what its queue, converter and sink hold: five at
    // most), late on a machine busy with other tests: the others' clock
    // counts its seconds in pictures received, which a starved machine can
    // deliver in a burst, so no moment after the stop is sure to be past them.
    QVERIFY2(own->FrameCount() <= stopped + 5,
        qPrintable(QStringLiteral("%1 pictures after the stop").arg(own->FrameCount() - stopped)));
}

// Each report interval a client names its own microphone's loudness and
// the participants it hears sounding: the one with a tone is heard, the
// silent one never; muted, the tone is gone from the own report at once
// and from the other's once its last sound has been heard; reports asked
// off stop.
void tst_JanusEngine::volumeReportsNameWhoSounds()
{
    auto sounding = Join(Member(0));
    auto silent = m_lesson->Join(Member(1), QString(), false);
    QVERIFY(sounding && silent);
    for (MediaClient* client : { sounding.get(), silent.get() })
        QCOMPARE(client->engine.EnableAudioVolumeIndication(200, 3, true), 0);
    const qint64 tone = sounding->uid;
    const qint64 quiet = silent->uid;

    QTRY_VERIFY_WITH_TIMEOUT(silent->heardReports.value(tone) >= 3, kMediaMs);
    QVERIFY2(silent->heardVolume.value(tone) > 150,
        qPrintable(QString::number(silent->heardVolume.value(tone))));
    QTRY_VERIFY_WITH_TIMEOUT(sounding->ownVolume.voice, kMediaMs);
    QVERIFY(sounding->ownVolume.volume > 150);
    QVERIFY(silent->ownReports >= 3);
    QCOMPARE(silent->ownVolume.volume, 0);
    QVERIFY(!silent->ownVolume.voice);
    // The silent one's sound arrives all along, and is never named.
    QTRY_VERIFY_WITH_TIMEOUT(sounding->engine.RemoteAudioBuffers(quiet) > 50, kMediaMs);
    int reports = sounding->remoteReports;
    QTRY_VERIFY_WITH_TIMEOUT(sounding->remoteReports > reports + 5, kMediaMs);
    QCOMPARE(sounding->heardReports.value(quiet), 0);

    sounding->engine.MuteLocalAudioStream(true);
    reports = sounding->ownReports;
    QTRY_VERIFY_WITH_TIMEOUT(sounding->ownReports > reports + 1, kMediaMs);
    QCOMPARE(sounding->ownVolume.volume, 0);
    QVERIFY(!sounding->ownVolume.voice);
    // At the other end the tone goes once its last piece has been heard,
    // however late a loaded machine plays it: the reports after that piece
    // name it only while its measurement is fresh (two report intervals
    // and a late margin), and none names it in the many that follow.
    const TonePause pause = WaitForThePause(*silent, tone);
    QVERIFY2(pause.stopped, "the muted tone went on arriving");
    QVERIFY2(pause.namedAfter <= kFreshReports,
        qPrintable(QStringLiteral("named in %1 of the %2 reports after its last sound")
                       .arg(pause.namedAfter)
                       .arg(pause.reportsAfter)));

    QCOMPARE(silent->engine.EnableAudioVolumeIndication(0, 3, true), 0);
    const int own = silent->ownReports;
    reports = sounding->remoteReports;
    QTRY_VERIFY_WITH_TIMEOUT(sounding->remoteReports > reports + 5, kMediaMs);
    QCOMPARE(silent->ownReports, own);
    QVERIFY(sounding->errors.isEmpty() && silent->errors.isEmpty());
}

// A participant with a silent microphone records the lesson while another
// sounds a tone (440 Hz at half of full scale): the file, in the format of
// a recording of the microphone alone, holds the tone at its pitch.
void tst_JanusEngine::aRecordingHoldsWhatTheOthersSay()
{
    auto recorder = m_lesson->Join(Member(0), QString(), false);
    auto speaker = Join(Member(1));
    QVERIFY(recorder && speaker);
    const qint64 tone = speaker->uid;
    QTRY_VERIFY_WITH_TIMEOUT(recorder->engine.RemoteAudioLevel(tone) > 0.05f, kMediaMs);
    const QString path = m_files.filePath(QStringLiteral("20261214013000.wav"));
    QCOMPARE(recorder->engine.StartAudioRecording(path, 2), 0);
    // Pieces of 20 ms: two seconds of the tone.
    const quint64 pieces = recorder->engine.RemoteAudioBuffers(tone);
    QTRY_VERIFY_WITH_TIMEOUT(recorder->engine.RemoteAudioBuffers(tone) > pieces + 100, kMediaMs);
    recorder->engine.StopAudioRecording();

    const Recording recording = ReadRecording(path);
    QCOMPARE(recording.channels, quint16(1));
    QCOMPARE(recording.rate, quint32(44100));
    QCOMPARE(recording.bits, quint16(16));
    const int peak = std::accumulate(recording.samples.cbegin(), recording.samples.cend(), 0,
        [](int loudest, qint16 sample) { return std::max(loudest, std::abs(int(sample))); });
    // The others' voice passes their noise suppression and level control
    // on its way: a steady tone comes some 5 to 8 dB below what was played.
    QVERIFY2(peak > 3000 && peak < 32767, qPrintable(QString::number(peak)));
    const int pitch = Pitch(recording, 3000, 1.0);
    QVERIFY2(pitch >= 420 && pitch <= 460, qPrintable(QString::number(pitch)));
    QVERIFY(recorder->errors.isEmpty() && speaker->errors.isEmpty());
}

void tst_JanusEngine::theAccompanimentIsHeardByTheOthers_data()
{
    QTest::addColumn<bool>("microphoneMuted");
    QTest::addColumn<bool>("loopback");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("heard");
    QTest::newRow("sent, the microphone muted") << true << false << false << true;
    QTest::newRow("in place of a sounding microphone") << false << false << true << true;
    QTest::newRow("for the own ears only") << true << true << false << false;
}

// A participant plays a file of a 1 kHz tone into the lesson while its
// microphone sounds a 440 Hz tone or is muted: another participant's
// recording holds the file's pitch, at the volume set for it; a file
// played for the own ears only sends nothing.
void tst_JanusEngine::theAccompanimentIsHeardByTheOthers()
{
    QFETCH(bool, microphoneMuted);
    QFETCH(bool, loopback);
    QFETCH(bool, replace);
    QFETCH(bool, heard);
    const QString file = m_files.filePath(QStringLiteral("伴奏.wav"));
    QVERIFY(nvclass::test::WriteTone(file, 20000, 1000));
    auto listener = m_lesson->Join(Member(0), QString(), false);
    // The file is heard here through the sound server, as in a client.
    auto player = JoinWithSound(Member(1),
        QStringLiteral("audiotestsrc is-live=true wave=sine volume=0.5"),
        QStringLiteral("autoaudiosink"));
    QVERIFY(listener && player);
    const qint64 uid = player->uid;
    QTRY_VERIFY_WITH_TIMEOUT(listener->engine.RemoteAudioLevel(uid) > 0.05f, kMediaMs);
    player->engine.MuteLocalAudioStream(microphoneMuted);
    QCOMPARE(player->engine.StartAudioMixing(file, loopback, replace, 1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(player->engine.AudioMixingPosition() > 500, kMediaMs);

    const quint64 pieces = listener->engine.RemoteAudioBuffers(uid);
    const QString path = m_files.filePath(QStringLiteral("listener.wav"));
    QCOMPARE(listener->engine.StartAudioRecording(path, 2), 0);
    // Pieces of 20 ms: two seconds of what arrives, if anything does.
    const quint64 clock = listener->Frames(uid);
    QTRY_VERIFY_WITH_TIMEOUT(listener->Frames(uid) > clock + 48, kMediaMs);
    listener->engine.StopAudioRecording();
    QCOMPARE(listener->engine.RemoteAudioBuffers(uid) > pieces + 50, heard);
    if (heard) {
        const int pitch = Pitch(ReadRecording(path), 4000, 1.0);
        QVERIFY2(pitch >= 960 && pitch <= 1040, qPrintable(QString::number(pitch)));
        if (microphoneMuted)
            VerifyPauseSilences(player.get(), listener.get());
        QCOMPARE(player->engine.AdjustAudioMixingVolume(0), 0);
        // Two seconds of pieces sent after the change, however long a
        // starved machine takes to bring them: the level holds its last
        // value while none come.
        const quint64 turned = listener->engine.RemoteAudioBuffers(uid);
        QTRY_VERIFY_WITH_TIMEOUT(
            listener->engine.RemoteAudioBuffers(uid) > turned + 100, 6 * kMediaMs);
        QTRY_VERIFY_WITH_TIMEOUT(listener->engine.RemoteAudioLevel(uid) < 0.01f, kMediaMs);
    }
    QCOMPARE(player->engine.AudioMixingDuration(), 20000);
    QCOMPARE(player->engine.StopAudioMixing(), 0);
    QVERIFY(listener->errors.isEmpty() && player->errors.isEmpty());
}

// Paused, the file is no longer heard by the others and its place in it
// stands still for as long as the pause lasts; resumed, both go on. The
// pause falls at the file's start, heard: on a busy machine the file may
// have come near its end by now, and an end is silent and stands still too.
// What the listener records of the pause is judged, not its loudness at
// one moment, which dips whenever a piece comes late.
void tst_JanusEngine::VerifyPauseSilences(MediaClient* player, MediaClient* listener)
{
    QCOMPARE(player->engine.SetAudioMixingPosition(0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(listener->engine.RemoteAudioLevel(player->uid) > 0.05f, kMediaMs);
    QCOMPARE(player->engine.PauseAudioMixing(), 0);
    const int position = player->engine.AudioMixingPosition();
    QVERIFY2(position < player->engine.AudioMixingDuration() / 2,
        qPrintable(QString::number(position)));
    // Two seconds of the lesson go by, counted in the pictures that arrive;
    // the second one is past what was on its way when the pause began.
    const QString path = m_files.filePath(QStringLiteral("paused.wav"));
    QCOMPARE(listener->engine.StartAudioRecording(path, 2), 0);
    const quint64 clock = listener->Frames(player->uid);
    QTRY_VERIFY_WITH_TIMEOUT(listener->Frames(player->uid) > clock + 48, kMediaMs);
    listener->engine.StopAudioRecording();
    QCOMPARE(player->engine.AudioMixingPosition(), position);
    const QVector<qint16> samples = ReadRecording(path).samples;
    const int peak = std::accumulate(samples.cbegin() + samples.size() / 2, samples.cend(), 0,
        [](int loudest, qint16 sample) { return std::max(loudest, std::abs(int(sample))); });
    QVERIFY2(peak < 500, qPrintable(QStringLiteral("the paused file is heard: peak %1").arg(peak)));

    QCOMPARE(player->engine.ResumeAudioMixing(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(listener->engine.RemoteAudioLevel(player->uid) > 0.05f, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(player->engine.AudioMixingPosition() > position + 500, kMediaMs);
}

void tst_JanusEngine::refusedKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("tampered") << "tampered";
    QTest::newRow("expired") << "expired";
    QTest::newRow("other room") << "other room";
    QTest::newRow("other secret") << "other secret";
}

// A key the server does not take ends the join with an error report.
void tst_JanusEngine::refusedKeys()
{
    QFETCH(QString, kind);
    const MediaTokens tokens(
        kind == QLatin1String("other secret") ? QStringLiteral("guess") : m_server->Secret());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QString key = tokens.channelKey(m_strRoom, now + 3600);
    if (kind == QLatin1String("tampered"))
        key.replace(QStringLiteral("room="), QStringLiteral("room=x"));
    else if (kind == QLatin1String("expired"))
        key = tokens.channelKey(m_strRoom, now - 60);
    else if (kind == QLatin1String("other room"))
        key = tokens.sessionToken(now + 3600) + QLatin1Char('|')
            + tokens.roomToken(m_service->seed().lessons().last().roomNo, now + 3600);
    auto client = Join(Member(0), key);
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(!client->errors.isEmpty(), kMediaMs);
    QCOMPARE(client->errors, QList<int> { RtcErrInvalidToken });
    QCOMPARE(client->joined, 0);
}

// A refused key waits for a new one, which joins at once.
void tst_JanusEngine::aRenewedKeyJoinsAfterARefusal()
{
    const MediaTokens tokens(m_server->Secret());
    auto viewer = Join(Member(0));
    auto client = Join(
        Member(1), tokens.channelKey(m_strRoom, QDateTime::currentSecsSinceEpoch() - 60));
    QVERIFY(viewer && client);
    QTRY_COMPARE_WITH_TIMEOUT(client->errors, QList<int> { RtcErrInvalidToken }, kMediaMs);
    QCOMPARE(client->joined, 0);
    QCOMPARE(client->engine.RenewToken(FetchKey(client->uid)), 0);
    QTRY_COMPARE_WITH_TIMEOUT(client->joined, 1, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(client->uid) > 5, kMediaMs);
    QCOMPARE(client->errors, QList<int> { RtcErrInvalidToken });
}

void tst_JanusEngine::onlyMembersGetAKey_data()
{
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("key");
    QTest::newRow("member") << m_strRoom << QString::number(Member(0)) << true;
    QTest::newRow("unknown user") << m_strRoom << "999999" << false;
    QTest::newRow("unknown room") << "r0" << QString::number(Member(0)) << false;
    for (const auto& member : m_service->seed().members()) {
        if (member.schoolId != m_service->seed().lessons().first().schoolId) {
            QTest::newRow("other school") << m_strRoom << member.userId << false;
            break;
        }
    }
}

// A room's key is handed only to members of the lesson's school.
void tst_JanusEngine::onlyMembersGetAKey()
{
    QFETCH(QString, room);
    QFETCH(QString, user);
    QFETCH(bool, key);
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(m_service->urls().httpBase()
        + QStringLiteral("/api/media/key/room/%1/%2/token").arg(room, user))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(kMediaMs));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    QCOMPARE(answer.contains(QStringLiteral("channelKey")), key);
    QCOMPARE(answer.value(QStringLiteral("appId")).toString(), key ? m_server->Url() : QString());
}

void tst_JanusEngine::serviceWithoutServerKeepsTheLocalEngine()
{
    ClassroomService plain;
    QVERIFY(plain.start());
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(plain.urls().httpBase()
        + QStringLiteral("/api/media/key/room/%1/%2/token").arg(m_strRoom).arg(Member(0)))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(kMediaMs));
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    QVERIFY(!JanusRtcEngine::Serves(answer.value(QStringLiteral("appId")).toString()));
    QVERIFY(JanusRtcEngine::Serves(m_server->Url()));
    // The networked engine comes from its library, opened for the server.
    QVERIFY(dynamic_cast<JanusRtcEngine*>(&RtcEngine::ForApp(m_server->Url())));
    QVERIFY(!dynamic_cast<JanusRtcEngine*>(
        &RtcEngine::ForApp(answer.value(QStringLiteral("appId")).toString())));
}

void tst_JanusEngine::aFailedFirstAttemptIsTriedAgainQuietly_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("joins");
    QTest::newRow("the first connection ended") << 1 << true;
    QTest::newRow("every connection ended") << 1000 << false;
}

// The media server ends a connection that says nothing for ten seconds, as
// a client held up at its start may not: the join's next attempt gets in,
// and the app hears of no loss. Should the next attempt fail too, the loss
// is reported, once.
void tst_JanusEngine::aFailedFirstAttemptIsTriedAgainQuietly()
{
    QFETCH(int, cut);
    QFETCH(bool, joins);
    CuttingRelay relay(quint16(QUrl(m_server->Url()).port()), cut);
    QVERIFY(relay.listen());
    MediaClient client(Member(0));
    QVERIFY(client.Join(relay.Url(), FetchKey(client.uid), m_strRoom));
    if (joins) {
        QTRY_COMPARE_WITH_TIMEOUT(client.joined, 1, kMediaMs);
        QCOMPARE(relay.cutSoFar(), 1);
        QCOMPARE(client.errors, QList<int>());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(client.errors, QList<int> { RtcErrConnectionLost }, kMediaMs);
        QTRY_VERIFY_WITH_TIMEOUT(relay.cutSoFar() >= 4, kMediaMs);
        QCOMPARE(client.joined, 0);
        QCOMPARE(client.errors, QList<int> { RtcErrConnectionLost });
    }
}

// The media server ends at once (as in a crash) and is started again on its
// port: each client reports the loss once, keeps trying, and once the
// service has made the rooms again each joins by itself and sends what it
// sent before: both see and hear each other again (how soon is the next
// test's).
void tst_JanusEngine::aLostServerIsJoinedAgainOnceItIsBack()
{
    std::unique_ptr<MediaClient> first;
    std::unique_ptr<MediaClient> second;
    JoinMeshed(first, second);
    if (QTest::currentTestFailed())
        return;
    second->engine.MuteLocalAudioStream(true);

    QSignalSpy made(m_service->mediaRooms(), &nvclass::service::MediaRooms::roomsReady);
    m_server->Kill();
    for (MediaClient* client : { first.get(), second.get() }) {
        QTRY_COMPARE_WITH_TIMEOUT(client->errors, QList<int> { RtcErrConnectionLost }, kMediaMs);
        QTRY_VERIFY_WITH_TIMEOUT(client->remote.isEmpty(), kMediaMs);
    }
    QVERIFY(m_server->Start());
    QVERIFY(made.wait(kMediaMs));
    for (MediaClient* client : { first.get(), second.get() })
        QTRY_COMPARE_WITH_TIMEOUT(client->joined, 2, kMediaMs);
    for (auto [viewer, sender] : { std::pair(first.get(), second.get()),
             std::pair(second.get(), first.get()) }) {
        const quint64 frames = viewer->Frames(sender->uid);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(sender->uid) > frames + 5, kMediaMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(second->engine.RemoteAudioLevel(first->uid) > 0.05f, kMediaMs);
    // What was switched off stays off.
    const quint64 sound = first->engine.RemoteAudioBuffers(second->uid);
    const quint64 clock = first->Frames(second->uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->Frames(second->uid) > clock + 24, kMediaMs);
    QCOMPARE(first->engine.RemoteAudioBuffers(second->uid), sound);
    for (MediaClient* client : { first.get(), second.get() })
        QCOMPARE(client->errors, QList<int> { RtcErrConnectionLost });
}

void tst_JanusEngine::JoinMeshed(
    std::unique_ptr<MediaClient>& first, std::unique_ptr<MediaClient>& second)
{
    first = Join(Member(0));
    second = Join(Member(1));
    QVERIFY(first && second);
    VerifyMeshes({ first.get(), second.get() });
}

void tst_JanusEngine::VerifyBack(MediaClient* first, MediaClient* second)
{
    for (MediaClient* client : { first, second })
        QTRY_COMPARE_WITH_TIMEOUT(client->joined, 2, kMediaMs);
    for (auto [viewer, sender] : { std::pair(first, second), std::pair(second, first) }) {
        const quint64 frames = viewer->Frames(sender->uid);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(sender->uid) > frames + 5, kMediaMs);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->engine.RemoteAudioLevel(sender->uid) > 0.05f, kMediaMs);
    }
}

void tst_JanusEngine::mediaIsBackSoonAfterTheServerReturns_data()
{
    QTest::addColumn<int>("outageMs");
    // Pauses doubled from 1 s up to 8 s would try the server 1, 3, 7, 15 and
    // 23 s after it went: one back after 15.5 s would wait 7.5 s for its next
    // attempt. Past the first pauses every outage is alike, a minute's or an
    // hour's.
    QTest::newRow("short") << 3000;
    QTest::newRow("long, past the pauses a doubling would reach") << 15500;
}

// Whatever the length of the outage, the clients are back soon after the
// server's return, with the pauses they are built with: while it is away
// each client tries it again at least once in its longest pause (a timer
// that is late adds little; a pause doubled with the outage would leave
// seconds more), so at the return its next attempt is that near; the
// service makes every room once; and each client joins at its first attempt
// that finds the rooms made. How long the joins and the rooms' requests
// take is the loaded machine's: they are given the long wait.
void tst_JanusEngine::mediaIsBackSoonAfterTheServerReturns()
{
    using nvclass::test::LogCapture;
    QFETCH(int, outageMs);
    std::unique_ptr<MediaClient> first;
    std::unique_ptr<MediaClient> second;
    JoinMeshed(first, second);
    if (QTest::currentTestFailed())
        return;

    QSignalSpy made(m_service->mediaRooms(), &nvclass::service::MediaRooms::roomsReady);
    LogCapture log;
    m_server->Kill();
    for (MediaClient* client : { first.get(), second.get() })
        QTRY_COMPARE_WITH_TIMEOUT(client->errors, QList<int> { RtcErrConnectionLost }, kMediaMs);
    const qint64 lost = LogCapture::elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(LogCapture::elapsed() >= outageMs, outageMs + kMediaMs);
    // Both clients' attempts while it was away, between the loss seen (a
    // starved machine may see it so late that a short outage has none) and
    // its return, which begins as it is started: how long the server itself
    // takes to come up is the machine's.
    const qint64 back = LogCapture::elapsed();
    QList<qint64> attempts { lost };
    for (qint64 at : LogCapture::times(QStringLiteral("Connection refused"))) {
        if (at > lost && at < back)
            attempts << at;
    }
    attempts << back;
    QVERIFY(m_server->Start());
    qint64 longestPause = 0;
    for (int i = 1; i < attempts.size(); ++i)
        longestPause = std::max(longestPause, attempts.at(i) - attempts.at(i - 1));
    QVERIFY2(attempts.size() >= 2
            && longestPause < Timings::Instance().mediaRejoinMaxMs + kLateAttemptMs,
        qPrintable(QStringLiteral("%1 attempts, %2 ms apart at the most")
                       .arg(attempts.size() - 2)
                       .arg(longestPause)));

    QVERIFY(made.wait(kMediaMs));
    const int askedBefore = LogCapture::count(QStringLiteral("has no room"));
    for (MediaClient* client : { first.get(), second.get() })
        QTRY_COMPARE_WITH_TIMEOUT(client->joined, 2, kMediaMs);
    VerifyBack(first.get(), second.get());
    QCOMPARE(made.count(), 1);
    // An attempt under way when the rooms were made may still have found
    // none; the next one of each client is in.
    const int askedAfter = LogCapture::count(QStringLiteral("has no room")) - askedBefore;
    QVERIFY2(askedAfter <= 2, qPrintable(QString::number(askedAfter)));
    qInfo() << "attempts while away at most" << longestPause << "ms apart; the room asked for"
            << askedBefore << "times before it was made and" << askedAfter << "after";
}

// A client that reaches the returned server before the service has made
// the room again joins within a second of the room being made, not at the
// end of a pause grown while the server was away.
void tst_JanusEngine::aServerBackWithoutTheRoomIsJoinedOnceTheRoomIsMade()
{
    // Long pauses for a server that is away: the first attempt after the
    // loss finds the server back without the room.
    Timings::Instance().mediaRejoinMs = 5000;
    Timings::Instance().mediaRejoinMaxMs = 10000;
    const auto restore = qScopeGuard([] { Timings::Instance().Reset(); });
    std::unique_ptr<MediaClient> first;
    std::unique_ptr<MediaClient> second;
    JoinMeshed(first, second);
    if (QTest::currentTestFailed())
        return;

    nvclass::test::LogCapture log;
    m_lesson->StopService();
    m_service = nullptr;
    m_server->Kill();
    for (MediaClient* client : { first.get(), second.get() })
        QTRY_COMPARE_WITH_TIMEOUT(client->errors, QList<int> { RtcErrConnectionLost }, kMediaMs);
    QVERIFY(m_server->Start());
    QTRY_VERIFY_WITH_TIMEOUT(
        nvclass::test::LogCapture::count(QStringLiteral("has no room")) >= 2, kMediaMs);
    QVERIFY(m_lesson->StartService()); // returns once the rooms are made
    m_service = &m_lesson->Service();
    QElapsedTimer made;
    made.start();
    for (MediaClient* client : { first.get(), second.get() })
        QTRY_COMPARE_WITH_TIMEOUT(client->joined, 2, kMediaMs);
    qInfo() << "joined" << made.elapsed() << "ms after the rooms were made";
    QVERIFY2(made.elapsed() < 4000, qPrintable(QString::number(made.elapsed())));
    VerifyBack(first.get(), second.get());
}

void tst_JanusEngine::aConnectionTheServerHangsUpIsMadeAgain_data()
{
    QTest::addColumn<bool>("publisher"); // else the viewer's subscription
    QTest::addColumn<QString>("named"); // in the warning
    QTest::newRow("the viewer's subscription")
        << false << QStringLiteral("the feed of participant %1 (").arg(Member(0));
    QTest::newRow("the sender's publisher") << true << "the own camera and microphone (";
}

// The media server hangs up one connection, as it does when its ICE or DTLS
// fails: the engine warns of it with the server's reason and makes it again
// by itself, the channel staying joined; the viewer sees the sender's
// picture move again, and both hear each other.
void tst_JanusEngine::aConnectionTheServerHangsUpIsMadeAgain()
{
    QFETCH(bool, publisher);
    QFETCH(QString, named);
    std::unique_ptr<MediaClient> sender;
    std::unique_ptr<MediaClient> viewer;
    JoinMeshed(sender, viewer);
    if (QTest::currentTestFailed())
        return;

    nvclass::test::LogCapture log;
    MediaServerAdmin admin(m_server->AdminUrl(), m_server->AdminKey());
    const std::optional<MediaServerAdmin::Handle> handle
        = admin.Find(QString::number(sender->uid), publisher);
    QVERIFY(handle);
    QVERIFY(admin.HangUp(*handle));
    QTRY_VERIFY_WITH_TIMEOUT(!HangUpWarnings().isEmpty(), kMediaMs);
    const quint64 frames = viewer->Frames(sender->uid);
    QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(sender->uid) > frames + 5, kMediaMs);
    VerifyMeshes({ sender.get(), viewer.get() });
    // With the server's reason for a hang-up of its admin's. A loaded
    // machine may see the server hang up other connections too.
    const QStringList warnings = HangUpWarnings();
    QVERIFY2(warnings.filter(named + QLatin1String("Admin API)")).size() == 1,
        qPrintable(warnings.join(QLatin1Char('\n'))));
    for (MediaClient* client : { sender.get(), viewer.get() }) {
        QCOMPARE(client->joined, 1);
        QCOMPARE(client->errors, QList<int>());
    }
}

// A server that hangs up a connection each time it is made again is not
// asked again at once: the pause before each new attempt doubles up to the
// ceiling of a lost channel's. Timers never fire early (by a coarse timer's
// slack at most), so a loaded machine only lengthens the pauses measured.
void tst_JanusEngine::aConnectionHungUpAgainAndAgainWaitsLongerEachTime()
{
    using nvclass::test::LogCapture;
    std::unique_ptr<MediaClient> sender;
    std::unique_ptr<MediaClient> viewer;
    JoinMeshed(sender, viewer);
    if (QTest::currentTestFailed())
        return;

    LogCapture log;
    MediaServerAdmin admin(m_server->AdminUrl(), m_server->AdminKey());
    // A loaded machine may see the server hang up other connections too.
    const QString warning
        = QStringLiteral("hung up the feed of participant %1 (Admin API)").arg(sender->uid);
    int pause = Timings::Instance().mediaRejoinMs;
    for (int round = 1; round <= 3; ++round) {
        const std::optional<MediaServerAdmin::Handle> handle
            = admin.Find(QString::number(sender->uid), false);
        QVERIFY(handle);
        QVERIFY(admin.HangUp(*handle));
        QTRY_COMPARE_WITH_TIMEOUT(HangUpWarnings().filter(warning).size(), round, kMediaMs);
        const qint64 waited = LogCapture::times(warning).last()
            - LogCapture::times(QStringLiteral("hung up handle %1 ").arg(handle->handle)).last();
        QVERIFY2(waited >= pause * 19 / 20,
            qPrintable(QStringLiteral("round %1: %2 ms").arg(round).arg(waited)));
        pause = std::min(pause * 2, Timings::Instance().mediaRejoinMaxMs.load());
        const quint64 frames = viewer->Frames(sender->uid);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->Frames(sender->uid) > frames + 5, kMediaMs);
    }
}

void tst_JanusEngine::aConnectionClosedHereIsNotMadeAgain_data()
{
    QTest::addColumn<bool>("backAtOnce"); // a broadcaster again before the hang-up comes
    QTest::newRow("after the hang-up") << false;
    QTest::newRow("at once") << true;
}

// The server hangs up the connections the engine closes itself too ("Close
// PC"), as that of a broadcaster made an audience: it is not made again. A
// broadcaster again at once publishes anew; a hang-up of the old connection
// that comes after the new one's answer ends the new one too, which is then
// made again. Either way the others see it again.
void tst_JanusEngine::aConnectionClosedHereIsNotMadeAgain()
{
    using nvclass::test::LogCapture;
    QFETCH(bool, backAtOnce);
    LogCapture log;
    std::unique_ptr<MediaClient> first;
    std::unique_ptr<MediaClient> second;
    JoinMeshed(first, second);
    if (QTest::currentTestFailed())
        return;
    // Each hang-up is settled as it comes, or after the pause before its
    // connection would be made again.
    const auto settled = [] {
        return LogCapture::count(QStringLiteral("was closed here")) + HangUpWarnings().size()
            == LogCapture::count(QStringLiteral("hung up handle"));
    };
    const QString closing = QStringLiteral("Close PC");

    second->engine.SetChannelProfile(RtcProfileLiveBroadcasting);
    second->engine.SetClientRole(RtcRoleAudience);
    if (backAtOnce)
        second->engine.SetClientRole(RtcRoleBroadcaster);
    QTRY_VERIFY_WITH_TIMEOUT(!HungUpHandles(closing).isEmpty(), kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), kMediaMs);
    if (!backAtOnce) {
        QTRY_VERIFY_WITH_TIMEOUT(first->offline.contains(second->uid), kMediaMs);
        second->engine.SetClientRole(RtcRoleBroadcaster);
    }
    const quint64 frames = first->Frames(second->uid);
    QTRY_VERIFY_WITH_TIMEOUT(first->Frames(second->uid) > frames + 5, kMediaMs);
    QTRY_VERIFY_WITH_TIMEOUT(settled(), kMediaMs);
    const QStringList closed = HungUpHandles(closing);
    QCOMPARE(closed.size(), 1);
    const QString settledHere = QStringLiteral("handle %1 was closed here").arg(closed.first());
    if (!backAtOnce)
        QVERIFY(LogCapture::contains(settledHere));
    QCOMPARE(first->errors, QList<int>());
    QCOMPARE(second->errors, QList<int>());
    QCOMPARE(first->remote, QSet<qint64> { second->uid });
}

NVCLASS_TEST_MAIN(tst_JanusEngine)
#include "tst_janusengine.moc"
