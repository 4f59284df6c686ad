// The device check's devices: the three lists, the test sound, the
// microphone capture into its level meter, the camera preview and the two
// volume sliders.
#include "media/DeviceTest.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "media/DeviceTestLooks.h"
#include "media/PaneCall.h"
#include "media/Player.h"
#include "platform/AvDeviceList.h"
#include "platform/AvDeviceSource.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/MicrophoneReader.h"
#include "platform/WavSource.h"
#include "widgets/QMeter.h"

#include <QAudioOutput>
#include <QCamera>
#include <QCameraViewfinder>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QPushButton>
#include <QSlider>

#include <utility>

namespace {

// The level fills the meter from a third of full scale on.
constexpr double kMeterPerLevel = 100.0 * 3.0;

// Null when the pane is absent or is not a Player, so each caller tests the result before using
// it.
Player* CheckedPlayer()
{
    return qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player));
}

// The system volume as the video pane reads it; the slider passes the value
// on like any change.
void FollowSystemVolume(QSlider* slider, bool output)
{
    if (Player* player = CheckedPlayer())
        slider->setValue(output ? player->GetPlayerOutVolume() : player->GetPlayerInVolume());
}

// The system's default first, then every other device in the system's
// order. False when there is none.
bool FillAudioList(
    QComboBox* list, const QList<AvDevice>& devices, const AvDevice& preferred, const char* logLine)
{
    // An open popup is closed before the rows it shows are cleared.
    list->hidePopup();
    list->clear();
    if (devices.isEmpty())
        return false;
    // A default without an id counts as no default. With default B and devices A, B, C the rows
    // become B, A, C; without a default they stay A, B, C.
    if (!preferred.id.isEmpty())
        list->addItem(preferred.text, QVariant::fromValue(preferred));
    for (const AvDevice& device : devices) {
        qDebug() << logLine << device.text;
        // Ids are compared, not texts, so two devices with the same name both keep a row.
        if (device.id != preferred.id)
            list->addItem(device.text, QVariant::fromValue(device));
    }
    return true;
}

} // namespace

QAudioOutput* DeviceTest::AudioOutput() const
{
    // The QPointer turns null by itself when the output is deleted, so the caller gets null and no
    // dangling pointer.
    return m_pAudioOutput;
}

MICVolumeAnalyse* DeviceTest::Analyser() const
{
    return m_pAnalyser;
}

QList<AvDevice> DeviceTest::Devices(int kind) const
{
    // The header only forward-declares AvDeviceSource, so the kind travels as an int and becomes
    // the enumeration again here.
    return m_devices.Devices(AvDeviceSource::Kind(kind));
}

void DeviceTest::ListAgain()
{
    if (AvDeviceList* list = m_devices.Listing())
        list->Refresh();
}

// Presses while the list is made count once.
void DeviceTest::AfterFreshList(std::function<void()> then)
{
    AvDeviceList* list = m_devices.Listing();
    // A source without a listing has nothing to wait for, so `then` runs before this call returns.
    if (!list) {
        then();
        return;
    }
    if (m_bWaitingForList)
        return;
    m_bWaitingForList = true;
    list->AfterFreshList(this, [this, then] {
        // The flag falls before `then` runs, so `then` may itself ask for a fresh list.
        m_bWaitingForList = false;
        then();
    });
}

// The lists on show follow the system's; the step on show is entered anew,
// with its device opened again, as it may have had none or lost its own.
void DeviceTest::OnDevicesChanged()
{
    // The refreshes below make a new audio output and the step opens its device again, which a
    // hidden check has no use for.
    if (!isVisible())
        return;
    OnRefreshAOutDevice();
    OnRefreshAInDevice();
    OnRefreshVOutDevice();
    if (m_dwStep == StepResult)
        return;
    EnterDeviceStep(m_dwStep);
    HandOverDevices(m_dwStep, m_dwStep);
}

// A row that does not exist, such as -1 for an empty list, gives a default-made AvDevice. Callers
// take its empty id to mean that there is no device.
AvDevice DeviceTest::RowDevice(const QComboBox* list, int row)
{
    return list->itemData(row).value<AvDevice>();
}

// The type is 1 for the microphone, 2 for the speaker and 3 for the camera. The member is named by
// a string, so the compiler does not check the name or the arguments against the pane.
void DeviceTest::TellDeviceDialog(int type, const QString& name)
{
    CallPaneMember(
        Nexus::Pane::MenuBar, "OnDefaultDeviceChanged", Q_ARG(int, type), Q_ARG(QString, name));
}

void DeviceTest::OnRefreshAOutDevice()
{
    if (!FillAudioList(m_form.combox4AOut, Devices(AvDeviceSource::Speaker),
            m_devices.DefaultDevice(AvDeviceSource::Speaker), "audioOutput DeviceName:")) {
        qDebug() << "into OnRefreshAOutDevice, and availabelDevice num is 0";
        return;
    }
    // Only the "none" bit is withdrawn, the other verdicts stay: 0x18 becomes 0x10, with the
    // microphone still working.
    m_dwResultFlags &= ~AudioOutNone;
    m_outputDevice = RowDevice(m_form.combox4AOut, 0);
    NewAudioOutput(m_outputDevice);
    FollowSystemVolume(m_form.slider4AOut, true);
}

void DeviceTest::OnRefreshAInDevice()
{
    if (!FillAudioList(m_form.combox4AIn, Devices(AvDeviceSource::Microphone),
            m_devices.DefaultDevice(AvDeviceSource::Microphone), "audioInput DeviceName:")) {
        qDebug() << "into OnRefreshAInDevice, and availabelDevice num is 0";
        return;
    }
    m_dwResultFlags &= ~AudioInNone;
    m_form.combox4AIn->setCurrentIndex(0);
    m_inputDevice = RowDevice(m_form.combox4AIn, 0);
    // The reader may still hold the former device, so it is closed. Nothing is opened here:
    // ReadMicrophone opens m_inputDevice when a check begins.
    CloseMicrophone();
    qDebug() << "create QAudioInput and index 3 is default 0";
    FollowSystemVolume(m_form.slider4AIn, false);
}

void DeviceTest::OnRefreshVOutDevice()
{
    QComboBox* list = m_form.combox4Camera;
    list->hidePopup();
    list->clear();
    for (const AvDevice& camera : Devices(AvDeviceSource::Camera)) {
        qDebug() << "Camera DeviceName:" << camera.text;
        // Cleared inside the loop, so an empty list leaves the "none" verdict as it was.
        m_dwResultFlags &= ~CameraNone;
        list->addItem(camera.text, QVariant::fromValue(camera));
    }
}

// The output takes the test sound's own format whatever the device, since StartSound feeds it
// those samples unconverted. Deleting the old output also ends its connection, so each new one
// must be connected again.
void DeviceTest::NewAudioOutput(const AvDevice& device)
{
    delete m_pAudioOutput;
    m_pAudioOutput = m_devices.CreateOutput(device, m_soundFormat, this);
    connect(m_pAudioOutput, &QAudioOutput::stateChanged, this, &DeviceTest::AudioOutStateChange);
}

// PrepareAudioIn and AudioInputDeviceChanged close the microphone before they come here, since its
// pieces are connected to the analyser deleted below.
void DeviceTest::NewAnalyser()
{
    delete m_pAnalyser;
    m_pAnalyser = new MICVolumeAnalyse(m_format, this);
    connect(m_pAnalyser, &MICVolumeAnalyse::update, this, &DeviceTest::RefreshDisplay);
}

void DeviceTest::AudioOutPlay()
{
    if (!m_pAudioOutput) {
        qDebug() << "into AudioOutPlay, and m_audioOutput is null, dev num is 0?";
        return;
    }
    // A suspended output is not resumed: its state is not active, so the next press goes through
    // StartSound again.
    if (m_pAudioOutput->state() != QAudio::ActiveState) {
        StartSound();
    } else {
        m_pAudioOutput->suspend();
        ResetPlayControl();
    }
    AskQuestion(StepAudioOut);
}

void DeviceTest::StartSound()
{
    // From the beginning, and only the samples: the header is no sound.
    if (!m_pSound->open(QIODevice::ReadOnly)) {
        qWarning() << "DeviceTest: cannot read the test sound";
        return;
    }
    // The output pulls the samples from m_pSound as it needs them and does not take ownership of
    // it.
    m_pAudioOutput->start(m_pSound.get());
    m_form.btnPlay4Aout->setStyleSheet(
        DeviceTestLooks::Image(ScaleLabelOf(Nexus::GetSettings()), "playing.png"));
    m_form.labelPlay4Aout->setText(QCoreApplication::translate("DeviceTest", "播放中..."));
}

void DeviceTest::ResetPlayControl()
{
    m_form.btnPlay4Aout->setStyleSheet(
        DeviceTestLooks::Image(ScaleLabelOf(Nexus::GetSettings()), "play.png"));
    m_form.labelPlay4Aout->setText(QCoreApplication::translate("DeviceTest", "播放测试音"));
}

// An output whose source has run out goes idle, so the control also returns to "play" by itself at
// the end of the sound.
void DeviceTest::AudioOutStateChange(QAudio::State state)
{
    if (state != QAudio::ActiveState)
        ResetPlayControl();
}

void DeviceTest::AudioOutputDeviceChanged(int idx)
{
    if (Devices(AvDeviceSource::Speaker).isEmpty())
        return;
    const AvDevice device = RowDevice(m_form.combox4AOut, idx);
    if (device.id.isEmpty()) {
        qDebug() << "into AudioOutputDeviceChanged, and the row holds no device:" << idx;
        return;
    }
    m_outputDevice = device;
    // A sound that is playing does not move over to the new device; the user presses play again.
    if (m_pAudioOutput && m_pAudioOutput->state() == QAudio::ActiveState) {
        m_pAudioOutput->stop();
        ResetPlayControl();
    }
    NewAudioOutput(device);
    TellDeviceDialog(2, device.text);
    FollowSystemVolume(m_form.slider4AOut, true);
}

void DeviceTest::PrepareAudioIn()
{
    m_inputDevice = ChosenDevice(m_form.combox4AIn);
    // The reader goes before the analyser it feeds is replaced. The microphone itself stays closed
    // until AudioInCheck.
    CloseMicrophone();
    qDebug() << "create QAudioInput and index 2 is default 0, and count:"
             << m_form.combox4AIn->count();
    NewAnalyser();
    m_form.progressBar->setValue(0);
}

void DeviceTest::AudioInCheck()
{
    if (!m_pAnalyser) {
        qDebug() << "into AudioInCheck, and audioInfo is null, dev num is 0?";
        return;
    }
    m_pAnalyser->Start();
    ReadMicrophone();
    m_form.btn4AInCheck->setText(QCoreApplication::translate("DeviceTest", "请讲话测试"));
    m_form.btn4AInCheck->setStyleSheet(QString::fromLatin1(DeviceTestLooks::kChecking));
    AskQuestion(StepAudioIn);
}

void DeviceTest::RefreshDisplay()
{
    // An update may find no analyser, and the meter then keeps its value. A level of 0.2 sets the
    // meter to 60.
    if (m_pAnalyser)
        m_form.progressBar->setValue(m_pAnalyser->GetLevel() * kMeterPerLevel);
}

void DeviceTest::AudioInputDeviceChanged(int idx)
{
    if (Devices(AvDeviceSource::Microphone).isEmpty()) {
        qDebug() << "into AudioInputDeviceChanged, and availabelDevice num is 0";
        return;
    }
    const AvDevice device = RowDevice(m_form.combox4AIn, idx);
    if (device.id.isEmpty()) {
        qDebug() << "into AudioInputDeviceChanged, and the row holds no device:" << idx;
        return;
    }
    // Set before ReadMicrophone, which opens whatever m_inputDevice holds. Unlike a new speaker, a
    // new microphone is used at once, so the meter moves without another press.
    m_inputDevice = device;
    ReleaseAudioIn();
    qDebug() << "create QAudioInput and index 1:" << idx;
    NewAnalyser();
    m_pAnalyser->Start();
    ReadMicrophone();
    TellDeviceDialog(1, device.text);
    FollowSystemVolume(m_form.slider4AIn, false);
}

// The preview on show turns to the camera chosen, and the lesson's engine
// takes it too.
void DeviceTest::VideoOutDeviceChanged(int idx)
{
    const AvDevice device = RowDevice(m_form.combox4Camera, idx);
    if (device.id.isEmpty()) {
        qDebug() << "into VideoOutDeviceChanged, and the row holds no device:" << idx;
        return;
    }
    // Without a preview the choice simply stays in the list, where StartCamera finds it later.
    if (m_pCamera)
        StartCamera();
    TellDeviceDialog(3, device.text);
}

// The list's current row: the device the user chose, or the default that
// a refresh puts first.
AvDevice DeviceTest::ChosenDevice(const QComboBox* list)
{
    const AvDevice chosen = RowDevice(list, list->currentIndex());
    return chosen.id.isEmpty() ? RowDevice(list, 0) : chosen;
}

void DeviceTest::StartCamera()
{
    // Must come first: m_pCamera is overwritten below, and the old camera would otherwise stay
    // open with nobody to delete it.
    ReleaseCamera();
    AvDevice camera = ChosenDevice(m_form.combox4Camera);
    if (camera.id.isEmpty())
        camera = m_devices.DefaultDevice(AvDeviceSource::Camera);
    m_pCamera = m_devices.CreateCamera(camera);
    m_pCamera->setViewfinder(m_form.viewfinder);
    m_pCamera->start();
}

// The microphone is opened on a thread of its own: a sound server that
// never tells its stream is ready would otherwise hold the window for good.
// A check pressed again reads the microphone anew.
void DeviceTest::ReadMicrophone()
{
    CloseMicrophone();
    m_pMicrophone = MicrophoneReader::Open(m_devices.MicrophoneOpener(m_inputDevice, m_format));
    // Needs a live analyser: AudioInCheck tests for one and AudioInputDeviceChanged makes one just
    // before. The overload is named because QIODevice has several write methods.
    connect(m_pMicrophone, &MicrophoneReader::Piece, m_pAnalyser,
        qOverload<const QByteArray&>(&QIODevice::write));
}

void DeviceTest::CloseMicrophone()
{
    // The member is null before Close() runs, so a call that comes back here meanwhile cannot
    // close the reader twice.
    if (m_pMicrophone)
        std::exchange(m_pMicrophone, nullptr)->Close();
}

// Feeding ends first, then the analyser goes. Its QPointer is null afterwards, so AudioInCheck
// does nothing until a new analyser is made.
void DeviceTest::ReleaseAudioIn()
{
    CloseMicrophone();
    if (m_pAnalyser) {
        m_pAnalyser->Stop();
        delete m_pAnalyser;
    }
}

void DeviceTest::StopAudioOut()
{
    if (m_pAudioOutput)
        m_pAudioOutput->stop();
}

void DeviceTest::ReleaseCamera()
{
    // Deleting null does nothing, so this may be called with no camera open. The raw pointer has
    // to be cleared by hand, unlike the QPointer members.
    delete m_pCamera;
    m_pCamera = nullptr;
}

void DeviceTest::SetAudioOutputVolume(int volume)
{
    if (Player* player = CheckedPlayer())
        player->SetPlayerOutVolume(volume);
}

void DeviceTest::SetAudioInputVolume(int volume)
{
    if (Player* player = CheckedPlayer())
        player->SetPlayerInVolume(volume);
}
