#include "ClockWait.h"
#include "FakeMainWindow.h"
#include "SoundServer.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/Resources.h"
#include "media/DeviceTest.h"
#include "media/Player.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/PulseSystemVolume.h"
#include "platform/RecordAndPlay.h"
#include "widgets/QMeter.h"
#include "window/titlebar/TitleBar.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <memory>

namespace {

// Streams and lists of the test's own sound server, and its command-line
// tool: on a busy machine each takes seconds.
constexpr int kSoundMs = 20000;

// Any source of the server, a monitor too, as Qt Multimedia has it.
QAudioDeviceInfo Source(const QString& name)
{
    for (const QAudioDeviceInfo& info : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        if (info.deviceName() == name)
            return info;
    }
    return QAudioDeviceInfo();
}

QStringList Ids(const QComboBox* list)
{
    QStringList ids;
    for (int row = 0; row < list->count(); ++row)
        ids << list->itemData(row).value<AvDevice>().id;
    return ids;
}

} // namespace

// The device check against a sound server of the test's own, with a null
// sink (the speaker) and a null source (the microphone): the test sound
// plays into the sink at its own rate, the microphone step meters the
// source, the sliders set the system volumes. No camera exists here: the
// camera step takes its no-camera path.
class TestDeviceTestSound : public QObject
{
    Q_OBJECT

    nvclass::test::SoundServer m_server;
    std::unique_ptr<nvclass::test::FakeMainWindow> m_host;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<DeviceTest> m_wizard;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.Start(), "the sound server did not start");
        // A microphone that hears what the sink plays (no monitor: those are
        // no microphones).
        QVERIFY(!nvclass::test::SoundServer::Pactl({ QStringLiteral("load-module"),
            QStringLiteral("module-remap-source"), QStringLiteral("master=test_sink.monitor"),
            QStringLiteral("source_name=loop_mic") })
                     .isEmpty());
        RegisterResources();
        Nexus::Instance()->Starting();
        m_player = std::make_unique<Player>();
        Nexus::SetPane(Nexus::Pane::Player, m_player.get());
        PulseSystemVolume().SetOutputVolume(1.0f);
        m_host = std::make_unique<nvclass::test::FakeMainWindow>();
        m_host->resize(1000, 640);
        m_host->show();
        Nexus::SetMainWindow(m_host.get());
        // The system's devices are listed on a thread of their own.
        // A whole suite beside it can hold the sound server up for seconds.
        QTRY_VERIFY_WITH_TIMEOUT(AvDeviceList::System().Current().listed, 30000);
        m_wizard = std::make_unique<DeviceTest>(m_host.get());
        m_wizard->hide();
        m_wizard->RefreshAllDevices();
        m_wizard->OnBtnAudioOutClicked();
        m_wizard->ShowDialog();
    }

    // The server's sinks and its sources that are no monitor, defaults
    // first, shown by the server's descriptions.
    void theListsShowTheServersDevicesDefaultsFirst()
    {
        QCOMPARE(Ids(m_wizard->Form().combox4AOut), QStringList { "test_sink" });
        QCOMPARE(Ids(m_wizard->Form().combox4AIn), (QStringList { "test_mic", "loop_mic" }));
        QCOMPARE(m_wizard->Form().combox4AOut->itemText(0), QStringLiteral("Null Output"));
        QCOMPARE(m_wizard->Form().combox4Camera->count(), 0);
        QCOMPARE(m_wizard->Form().slider4AOut->value(), 255);
    }

    void theTestSoundPlaysIntoTheSinkAtItsOwnRate()
    {
        const QAudioFormat format = m_wizard->SoundFormat();
        QCOMPARE(format.sampleRate(), 16000);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleSize(), 16);
        // What reaches the sink, heard on its monitor.
        QAudioInput monitor(Source(QStringLiteral("test_sink.monitor")), format);
        MICVolumeAnalyse heard(format, nullptr);
        heard.Start();
        monitor.start(&heard);
        QSignalSpy updates(&heard, &MICVolumeAnalyse::update);
        QVERIFY(updates.wait(3000));
        QCOMPARE(heard.GetLevel(), 0.0);

        QTest::mousePress(m_wizard->Form().labelPlay4Aout, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_wizard->AudioOutput()->state(), QAudio::ActiveState, kSoundMs);
        QCOMPARE(m_wizard->Form().labelPlay4Aout->text(), QStringLiteral("播放中..."));
        QVERIFY(nvclass::test::SoundServer::Pactl(
            { QStringLiteral("list"), QStringLiteral("sink-inputs") })
                    .contains(QStringLiteral("s16le 1ch 16000Hz")));
        QTRY_VERIFY_WITH_TIMEOUT(heard.GetLevel() > 0.3, 5000);
        // Three seconds of tone, then the control is ready again.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_wizard->Form().labelPlay4Aout->text(), QStringLiteral("播放测试音"), 8000);
        QVERIFY(m_wizard->AudioOutput()->state() != QAudio::ActiveState);
    }

    void choosingASpeakerWhilePlayingStopsTheSound()
    {
        m_wizard->AudioOutPlay();
        QTRY_COMPARE_WITH_TIMEOUT(m_wizard->AudioOutput()->state(), QAudio::ActiveState, kSoundMs);
        QPointer<QAudioOutput> playing = m_wizard->AudioOutput();
        emit m_wizard->Form().combox4AOut->activated(0);
        QVERIFY(playing.isNull());
        QCOMPARE(m_wizard->Form().labelPlay4Aout->text(), QStringLiteral("播放测试音"));
        QVERIFY(m_wizard->AudioOutput());
        QVERIFY(m_wizard->AudioOutput()->state() != QAudio::ActiveState);
    }

    void theMicrophoneStepMetersTheSource()
    {
        m_wizard->OnBtnAudioInClicked();
        QVERIFY(m_wizard->Analyser());
        QSignalSpy updates(m_wizard->Analyser(), &MICVolumeAnalyse::update);
        m_wizard->Form().btn4AInCheck->click();
        QVERIFY(updates.wait(3000));
        // The null source is silent.
        QCOMPARE(m_wizard->Form().progressBar->value(), 0.0);
        // And it is read on.
        updates.clear();
        QVERIFY(updates.wait(kSoundMs));
    }

    void aMicrophoneChoiceMetersAtOnce()
    {
        // The microphone that hears the sink, chosen while the test sound
        // plays: the meter moves without a press on the check button.
        m_wizard->OnBtnAudioOutClicked();
        m_wizard->AudioOutPlay();
        QTRY_COMPARE_WITH_TIMEOUT(m_wizard->AudioOutput()->state(), QAudio::ActiveState, kSoundMs);
        m_wizard->AudioInputDeviceChanged(
            int(Ids(m_wizard->Form().combox4AIn).indexOf(QStringLiteral("loop_mic"))));
        QTRY_VERIFY_WITH_TIMEOUT(m_wizard->Form().progressBar->value() > 50, 5000);
        m_wizard->HideDialog();
        QVERIFY(!m_wizard->Analyser());
        QVERIFY(m_wizard->AudioOutput()->state() != QAudio::ActiveState);
    }

    void theSlidersSetTheSystemVolumes()
    {
        // The server keeps volumes in finer steps than 0 to 255.
        m_wizard->Form().slider4AOut->setValue(128);
        QVERIFY(qAbs(m_player->GetPlayerOutVolume() - 128) <= 1);
        m_wizard->Form().slider4AIn->setValue(51);
        QVERIFY(qAbs(m_player->GetPlayerInVolume() - 51) <= 1);
    }

    void putAwayByTheTitleBarTheCheckReleasesTheMicrophone()
    {
        TitleBar bar;
        bar.SetupLayout(m_host.get());
        emit bar.ShowAVTestDialog();
        DeviceTest* check = bar.DeviceCheck();
        QVERIFY(check && check->isVisible());
        check->OnBtnAudioInClicked();
        QSignalSpy updates(check->Analyser(), &MICVolumeAnalyse::update);
        check->AudioInCheck();
        QVERIFY(updates.wait(kSoundMs));
        emit bar.ShowAVTestDialog();
        QVERIFY(check->isHidden());
        QVERIFY(!check->Analyser());
    }

    void withoutACameraTheCameraStepOnlySkips()
    {
        m_wizard->ShowDialog();
        m_wizard->OnBtnCameraClicked();
        QVERIFY(!m_wizard->Camera());
        QCOMPARE(m_wizard->Form().combox4Camera->currentText(), QStringLiteral("暂无可用摄像头"));
        QCOMPARE(m_wizard->Form().btn14Camera->text(), QStringLiteral("跳过"));
        QVERIFY(m_wizard->Form().btn24Camera->isHidden());
        m_wizard->Form().btn14Camera->click();
        // The answer waits for a fresh system list.
        QTRY_COMPARE_WITH_TIMEOUT(m_wizard->Step(), 4, kSoundMs);
        QCOMPARE(m_wizard->Form().btnCameraResult->text(), QStringLiteral("暂无可用设备"));
    }

    void theLoopbackPlaysTheMicrophoneBackWhileStarted()
    {
        RecordAndPlay loopback;
        loopback.SetVolume(RecordAndPlay::kUnityVolume);
        loopback.OnRecordPlayStart();
        // Both streams run at the loopback's own format, which the server
        // takes as it is.
        NVCLASS_CLOCK_VERIFY(nvclass::test::SoundServer::Pactl(
                                 { QStringLiteral("list"), QStringLiteral("source-outputs") })
                                 .contains(QStringLiteral("s16le 2ch 8000Hz")),
            kSoundMs);
        NVCLASS_CLOCK_VERIFY(nvclass::test::SoundServer::Pactl(
                                 { QStringLiteral("list"), QStringLiteral("sink-inputs") })
                                 .contains(QStringLiteral("s16le 2ch 8000Hz")),
            kSoundMs);
        loopback.OnRecordPlayStop();
        NVCLASS_CLOCK_VERIFY(!nvclass::test::SoundServer::Pactl(
                                 { QStringLiteral("list"), QStringLiteral("source-outputs") })
                                  .contains(QStringLiteral("8000Hz")),
            kSoundMs);
    }

    void cleanupTestCase()
    {
        m_wizard.reset();
        Nexus::SetMainWindow(nullptr);
        m_host.reset();
        m_player.reset();
        Nexus::ReleaseInstance();
    }
};

NVCLASS_TEST_MAIN(TestDeviceTestSound)
#include "tst_devicetestsound.moc"
