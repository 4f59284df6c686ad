/*
 * Keeps one pointer per widget of the device check, so that the code driving the check can reach
 * them directly after a single Build() call. Each pointer starts null, and the class declares no
 * constructor or destructor: making a form creates no widgets and dropping it deletes none. The
 * private steps split the building into the left column and one page each for speaker, microphone,
 * camera and result.
 */
#pragma once

// Only pointers are held, so these names suffice here; a source that calls into a widget needs its
// full header.
class QComboBox;
class QCameraViewfinder;
class QFrame;
class QGroupBox;
class QLabel;
class QMeter;
class QPushButton;
class QSlider;

// The widgets of the device check's content frame, at their fixed places,
// named as the style sheets select them. The wizard owns the form; the
// widgets are children of the frame given to Build().
class DeviceTestForm
{
public:
    // The members below are null until this has run. They are plain pointers, not QPointer: once
    // the frame deletes its children they dangle instead of turning null.
    void Build(QFrame* content);

    QFrame* topFrame = nullptr;
    QPushButton* btnClose = nullptr;
    QFrame* leftFrame = nullptr;
    QFrame* tab4AudioOut = nullptr;
    QFrame* tab4AudioIn = nullptr;
    QFrame* tab4Camera = nullptr;
    QFrame* tab4Result = nullptr;
    QPushButton* btn4AuioOut = nullptr;
    QPushButton* btn4AuioIn = nullptr;
    QPushButton* btn4Camera = nullptr;
    QPushButton* btn4Result = nullptr;
    QLabel* label4AudioOutDesc = nullptr;
    QLabel* label4AudioInDesc = nullptr;
    QLabel* label4CameraDesc = nullptr;
    QLabel* label4Result = nullptr;
    QPushButton* btnContactSupp = nullptr;
    QFrame* rightFrame = nullptr;

    QGroupBox* box4AudioOut = nullptr;
    QGroupBox* box4AudioIn = nullptr;
    QGroupBox* box4Camera = nullptr;
    QGroupBox* box4Result = nullptr;

    QComboBox* combox4AOut = nullptr;
    QComboBox* combox4AIn = nullptr;
    QComboBox* combox4Camera = nullptr;
    QPushButton* btnRefresh4AOut = nullptr;
    QPushButton* btnRefresh4AIn = nullptr;
    QPushButton* btnRefresh4VOut = nullptr;
    QGroupBox* notify4AOut = nullptr;
    QGroupBox* notify4AIn = nullptr;
    QGroupBox* notify4Camera = nullptr;
    QPushButton* btn4Driver1 = nullptr;
    QPushButton* btn4Driver2 = nullptr;
    QPushButton* btn4Driver3 = nullptr;
    QPushButton* btn14AudioOut = nullptr;
    QPushButton* btn24AudioOut = nullptr;
    QPushButton* btn14AudioIn = nullptr;
    QPushButton* btn24AudioIn = nullptr;
    QPushButton* btn14Camera = nullptr;
    QPushButton* btn24Camera = nullptr;

    QLabel* label4AOutPlay = nullptr;
    QPushButton* btnPlay4Aout = nullptr;
    // A push button despite its name, so label calls do not apply.
    QPushButton* labelPlay4Aout = nullptr;
    QSlider* slider4AOut = nullptr;

    QLabel* label4AInCheck = nullptr;
    QPushButton* btn4AInCheck = nullptr;
    QMeter* progressBar = nullptr;
    QSlider* slider4AIn = nullptr;

    QCameraViewfinder* viewfinder = nullptr;

    QPushButton* btnAOutResultIcon = nullptr;
    QPushButton* btnAInResultIcon = nullptr;
    QPushButton* btnCameraResultIcon = nullptr;
    QPushButton* btnAOutResult = nullptr;
    QPushButton* btnAInResult = nullptr;
    QPushButton* btnCameraResult = nullptr;
    QPushButton* btn14Result = nullptr;
    QPushButton* btn24Result = nullptr;

private:
    void BuildLeftColumn(QFrame* content);
    // Unlike BuildLeftColumn(), these steps are handed no frame.
    void BuildPages();
    void BuildSpeakerPage();
    void BuildMicrophonePage();
    void BuildCameraPage();
    void BuildResultPage();
};
