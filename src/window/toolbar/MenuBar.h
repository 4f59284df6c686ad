#pragma once

#include "core/SpeakingDetector.h"
#include "media/DeviceManager.h"
#include "media/ScreenShare.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/MicrophoneReader.h"
#include "window/toolbar/AudioRecordBroswerDialog.h"
#include "window/toolbar/AudioRecordCloseDialog.h"
#include "window/toolbar/AudioRecordSetDialog.h"
#include "window/toolbar/VoicePanel.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <utility>

class QMeter;
class QPushButton;

// The tool bar along the bottom of the classroom: speaker and microphone
// with their volume sliders, talk mode, camera, devices, the microphone
// level with the speaking detection and push-to-talk, and by role audio
// mixing, window sharing, the courseware report, marks and the lesson
// recording. A press anywhere in the window closes the classroom's popups.
class MenuBar : public QLabel
{
    Q_OBJECT

public:
    enum MeasureCommand
    {
        MeasureStart = 1, // start or resume
        MeasurePause = 2,
        MeasureRelease = 3, // until the next InitializeAudioMeasure
    };

    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    QWidget* MainWindow() const { return m_pMainWindow; }
    QPushButton* TalkModeButton() const { return m_pButtonTalkMode; }
    VoicePanel& Voice() { return m_voicePanel; }
    AudioRecordSetDialog& RecordStart() { return m_recordSetDialog; }
    AudioRecordCloseDialog& RecordStop() { return m_recordCloseDialog; }
    AudioRecordBroswerDialog& RecordNote() { return m_recordNoteDialog; }
    DeviceManager& Devices() { return m_deviceManager; }
    QSlider& OutputSlider() { return m_volumOutputSlider; }
    QSlider& InputSlider() { return m_volumeInputSlider; }
    QMeter* Meter() const { return m_pMeter; }
    QLabel* MediaDownSign() const { return m_pMediaDownSign; }
    AudioInfo* LevelSink() const { return m_pAudioInfo; }
    // The bar's buttons by name ("buttonVideo", "buttonMark", ...).
    QPushButton* Button(const QString& name) const;

    void InitializeAudioMeasure();
    void StartAudioMeasureCmd(int mode);
    // The level is read from the default input device unless a test opens
    // a microphone of its own.
    void SetMicrophoneOpener(MicrophoneReader::Opener open)
    {
        m_fnOpenMicrophone = std::move(open);
    }
    void AltPressedHandle();
    void AltReleaseHandle();
    void DeavtiveLocalSetting();

signals:
    void ButtonWithCmdPress();
    void CleanUp();
    void UpdateVolumInfo();
    void UpdateUIByPermission(int permission);
    void UpdateMacphone(int type);
    void HidePopUpWidget();

public slots:
    void InitUI();
    void SetupLayout(QWidget* mainWindow);
    void UpdateUIByStates(int status);
    void OnCleanUp();
    void OnUpdateVolumInfo();
    void OnUpdateUIByPermission(int permission);
    void ShowAudioOutputSlider();
    void ShowAudioInputSlider();
    void MuteAudioInput();
    void ShowAudioMixDialog();
    void MuteAudioOutput();
    void RefreshAudioBtnIcon(int = 0);
    void GetMicrophonePeakVolum();
    void CalcuMicroVolum();
    void ClosePopUpWidget(QEvent* event);
    void OnHidePopUpWidget();
    void OnUpdateMacphone(int type);
    void OnAudioRecordPressed();
    void OnUpdateAudioRecordStatus();
    void OnDeviceManagerEnum();
    // The talk mode the data layer sets (hold ALT when the microphone right
    // is granted); GUI thread.
    void SetTalkMode(int mode);
    // What the media panes ask of the bar and of the dialogs it holds.
    void BeginRecord();
    void ShowAVTestDialog();
    // The speaker (type 2) or microphone (type 1) chosen in the device
    // check, by name; the device dialog selects it in the engine.
    void OnDefaultDeviceChanged(int type, const QString& name);
    // The one place that tells the engine whether the microphone sends:
    // every change of the right, the talk mode, ALT, the user's mute or the
    // media channel ends here.
    void ApplyMicrophone();
    // While the media channel is down the camera and the microphone reach
    // nobody: their buttons say so and take no clicks until it is back.
    void SetMediaConnected(bool connected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildButtons();
    void ConnectButtons();
    void StyleSliders();
    void WatchEvents(bool on);
    void LayoutLeftGroup(int leftWidth, int height);
    void LayoutRightGroup();
    void FitMeter();
    void PlaceMediaDownSign(int right);
    void StyleTalkModeButton();
    void StyleVideoButton(int status);
    void SetButtonImage(QPushButton* button, const QString& image, const QString& hover,
        const QString& hoverExtra = QString());
    bool MicrophoneOpen() const;
    void ReadMicrophone();
    void CloseMicrophone();
    void ReportMicrophone(int status);
    void EndSpeech();
    void ShowNotice(int code);
    void StopRecordingOnCleanUp();
    bool HoverFilter(QObject* watched, QEvent* event);
    bool OwnRight(int bit) const;
    int OwnActionStatus() const;
    bool MicMuted() const;
    bool SpeakerMuted() const;
    void CenterY(QWidget* widget, int x);

    VoicePanel m_voicePanel;
    DeviceManager m_deviceManager;
    AudioRecordSetDialog m_recordSetDialog;
    AudioRecordCloseDialog m_recordCloseDialog;
    AudioRecordBroswerDialog m_recordNoteDialog;
    QPointer<ScreenShare> m_pScreenShare;
    QWidget* m_pMainWindow = nullptr;
    QSlider m_volumOutputSlider;
    QSlider m_volumeInputSlider;
    QTimer m_outputHoverTimer;
    QTimer m_inputHoverTimer;
    QPushButton* m_pButtonAudioOutput;
    QPushButton* m_pButtonVideo;
    QPushButton* m_pButtonDeviceSetting;
    QPushButton* m_pButtonAudioMix;
    QPushButton* m_pButtonScreenShare;
    QPushButton* m_pButtonMark;
    QPushButton* m_pButtonMacphone;
    QPushButton* m_pButtonTalkMode;
    QPushButton* m_pButtonCourseReport;
    QPushButton* m_pButtonRecord;
    QPushButton* m_pButtonRecordStatus;
    QMeter* m_pMeter;
    QLabel* m_pMediaDownSign; // shown while the media channel is down
    QAudioDeviceInfo m_inputDevice;
    QPointer<AudioInfo> m_pAudioInfo;
    QAudioFormat m_format;
    MicrophoneReader::Opener m_fnOpenMicrophone;
    MicrophoneReader* m_pMicrophone = nullptr; // while the level is measured
    bool m_bMeasurePaused = false;
    QTimer m_measureTimer;
    SpeakingDetector m_detector;
    bool m_bAltHeld = false; // push-to-talk is on
    int m_dwMicSent = -1; // the engine's microphone as last told: 1 muted, 0 open, -1 not yet
    bool m_bMediaDown = false;
    bool m_bInLesson = false; // from the lesson's set-up to its clean-up
};
