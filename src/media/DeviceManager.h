#pragma once

#include <QFrame>
#include <QString>

class QComboBox;
class QPushButton;

// The classroom's device dialog ("设置"): the microphone, the speaker and
// the camera the engine uses, chosen from the engine's own lists, and the
// way to the device check ("语音自测"). The tool bar holds the one dialog.
// The engine's devices are kept in three lists for the whole process; row i
// of a box is element i of its list. The device check, which knows devices
// by their system names only, selects engine devices by name here. Shown,
// it has the system's devices listed again, and while on screen lists the
// engine's again when the system's change.
class DeviceManager : public QFrame
{
    Q_OBJECT

public:
    explicit DeviceManager(QWidget* parent = nullptr);

    // Lists the three kinds of device again and refills the boxes.
    void DeviceReEnum();
    // Whether the boxes hold an enumeration (cleared by closing the dialog).
    bool IsFilled() const { return m_bFilled; }
    QComboBox* MicrophoneBox() const { return m_pMicrophones; }
    QComboBox* SpeakerBox() const { return m_pSpeakers; }
    QComboBox* CameraBox() const { return m_pCameras; }

signals:
    void DefaultDeviceChanged(int type, const QString& name);
    // Declared for a device check started from the dialog; nothing emits
    // it: "语音自测" goes through ShowAVTestDialog().
    void AVTestTriggle();

public slots:
    // Hides the dialog and opens the device check.
    void ShowAVTestDialog();
    // Toggles, so a second press of the same button closes it; placed over
    // the main window, which may be on any screen.
    void ShowDialog();
    // OK: hides the dialog and applies the three choices.
    void ChanngeDevice();
    // Selects the engine's device named `name` (exactly, else the first
    // whose name contains it); `type` 1 microphone, 2 speaker, 3 camera. An
    // empty name selects nothing.
    void OnDefaultDeviceChanged(int type, const QString& name);
    void HideDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void EmptyBoxes();

    QFrame* m_pContent;
    QComboBox* m_pMicrophones = nullptr;
    QComboBox* m_pSpeakers = nullptr;
    QComboBox* m_pCameras = nullptr;
    QPushButton* m_pClose = nullptr;
    QPushButton* m_pAvTest = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOk = nullptr;
    bool m_bFilled = false;
};
