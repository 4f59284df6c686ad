#pragma once

#include "media/DeviceTestForm.h"
#include "platform/AvDevice.h"

#include <QAudio>
#include <QAudioFormat>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>

class AvDeviceSource;
class MICVolumeAnalyse;
class MicrophoneReader;
class QAudioOutput;
class QCamera;
class QComboBox;
class QGroupBox;
class QPushButton;
class WavSource;

// The device check: the user tries the speaker (a test sound), the
// microphone (a level meter) and the camera (its picture) one step after
// the other, answers whether each works, and sees the verdicts on a result
// page. A column of tabs jumps to any step. It works on the system's own
// devices (Qt Multimedia, listed off the GUI thread when the check shows,
// at every step and before an answer counts, so that a device that went
// away is seen gone) and tells the tool bar's device dialog which speaker
// or microphone was chosen, and the video pane the volumes.
// DeviceTest.cpp holds the window and the steps, DeviceTestDevices.cpp the
// devices. GUI thread.
class DeviceTest : public QFrame
{
    Q_OBJECT

public:
    enum DeviceTestStep
    {
        StepAudioOut = 1,
        StepAudioIn = 2,
        StepCamera = 3,
        StepResult = 4
    };
    // The verdicts, per device: tested and working, reported not working,
    // none present.
    enum ResultFlag : quint32
    {
        AudioOutWorking = 0x1,
        AudioOutBroken = 0x4,
        AudioOutNone = 0x8,
        AudioInWorking = 0x10,
        AudioInBroken = 0x40,
        AudioInNone = 0x80,
        CameraWorking = 0x100,
        CameraBroken = 0x400,
        CameraNone = 0x800,
        AllWorking = 0x111
    };

    // `devices` (the system's when null) must outlive the wizard.
    explicit DeviceTest(QWidget* parent = nullptr, const AvDeviceSource* devices = nullptr);
    ~DeviceTest() override;

    // Forgets every verdict and lists the three kinds of device again.
    void RefreshAllDevices();

    int Step() const { return m_dwStep; }
    quint32 ResultFlags() const { return m_dwResultFlags; }
    DeviceTestForm& Form() { return m_form; }
    // The device objects; null while none is open.
    QAudioOutput* AudioOutput() const;
    MICVolumeAnalyse* Analyser() const;
    QCamera* Camera() const { return m_pCamera; }
    // The format the test sound plays in: its own.
    QAudioFormat SoundFormat() const { return m_soundFormat; }

public slots:
    void ShowDialog();
    // The close button: hides the wizard and releases every device.
    void HideDialog();
    void AudioOutPlay();
    void AudioInCheck();
    void AudioOutStateChange(QAudio::State state);
    void SetAudioOutputVolume(int volume);
    void SetAudioInputVolume(int volume);
    void OnBtn14AudioOutClicked();
    void OnBtn24AudioOutClicked();
    void OnBtn14AudioInClicked();
    void OnBtn24AudioInClicked();
    void OnBtn14CameraClicked();
    void OnBtn24CameraClicked();
    void OnBtnAudioOutClicked();
    void OnBtnAudioInClicked();
    void OnBtnCameraClicked();
    void OnBtnResultClicked();
    void OnReTest();
    void RefreshDisplay();
    void OnRefreshAOutDevice();
    void OnRefreshAInDevice();
    void OnRefreshVOutDevice();
    void AudioOutputDeviceChanged(int idx);
    void AudioInputDeviceChanged(int idx);
    void VideoOutDeviceChanged(int idx);
    void OnDriverLinkJump();
    void OnContactSupportLinkJump();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What one device step is made of.
    struct StepParts
    {
        QComboBox* list;
        QGroupBox* tips;
        QPushButton* left;
        QPushButton* right;
        QPushButton* verdict;
        const char* positive;
        const char* negative;
        const char* placeholder;
        const char* icon;
        int kind; // AvDeviceSource::Kind
        quint32 working;
    };
    enum class Answers
    {
        Question,
        Help,
        NoDevice
    };

    void Connect();
    void WatchPresses();
    StepParts Parts(int step) const;
    // The step's bits: working, broken (x4), none (x8).
    static quint32 Broken(const StepParts& parts) { return parts.working << 2; }
    static quint32 None(const StepParts& parts) { return parts.working << 3; }
    void ChangeStep(int step);
    void ShowPage(int step);
    void EnterDeviceStep(int step);
    void ShowVerdicts();
    void HandOverDevices(int from, int to);
    void StyleTabIcons();
    void SetAnswers(int step, Answers answers);
    void AskQuestion(int step);
    void LeftAnswer(int step);
    void TakeWorking(int step);
    void RightAnswer(int step);

    // The devices (DeviceTestDevices.cpp).
    QList<AvDevice> Devices(int kind) const;
    void ListAgain();
    void AfterFreshList(std::function<void()> then);
    void OnDevicesChanged();
    void PrepareAudioIn();
    void StartCamera();
    void ReleaseAudioIn();
    void StopAudioOut();
    void ReleaseCamera();
    void NewAudioOutput(const AvDevice& device);
    void NewAnalyser();
    void ReadMicrophone();
    void CloseMicrophone();
    void ResetPlayControl();
    void StartSound();
    static AvDevice RowDevice(const QComboBox* list, int row);
    static AvDevice ChosenDevice(const QComboBox* list);
    void DisposeLater(QObject* object);
    static void TellDeviceDialog(int type, const QString& name);

    const AvDeviceSource& m_devices;
    DeviceTestForm m_form;
    QFrame* m_pContent;
    QCamera* m_pCamera = nullptr;
    MicrophoneReader* m_pMicrophone = nullptr; // while the analyser is fed
    QPointer<MICVolumeAnalyse> m_pAnalyser;
    QPointer<QAudioOutput> m_pAudioOutput;
    std::unique_ptr<WavSource> m_pSound;
    QAudioFormat m_format;
    QAudioFormat m_soundFormat;
    AvDevice m_inputDevice;
    AvDevice m_outputDevice;
    int m_dwStep = StepAudioOut;
    quint32 m_dwResultFlags = 0;
    bool m_bWaitingForList = false; // an answer waits for a fresh list
};
