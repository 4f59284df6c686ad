/*
 * Runs the dialog that picks the engine's microphone, speaker and camera. DeviceReEnum() reads the
 * engine's devices into three file-level lists and writes their names into three boxes in the same
 * order, so a row number is enough to find the device id again. OK passes the chosen ids to the
 * engine, while DefaultDeviceChanged reaches the same lists by device name and needs no visible
 * dialog. m_bFilled tells whether the boxes match the lists; a path that needs devices checks it
 * first and enumerates when it is false. Lists and boxes must therefore be refilled together.
 */
#include "media/DeviceManager.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "media/NoDeviceTexts.h"
#include "platform/AvDeviceList.h"
#include "platform/EngineBridge.h"
#include "platform/RtcEngineDevice.h"
#include "widgets/FormPlacement.h"
#include "widgets/PaintedCard.h"
#include "window/TopArea.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace {

// The engine's devices as the last enumeration found them, for the whole
// process: row i of a box is element i of its list.
std::vector<DeviceRecord> s_microphones;
std::vector<DeviceRecord> s_speakers;
std::vector<DeviceRecord> s_cameras;

const QString kLabelStyle
    = QStringLiteral("border:0px;color:#343434;font:16px \"Microsoft YaHei\";");
const QString kOutlineButtonStyle = QStringLiteral(
    "QPushButton{background:#ffffff;border:1px solid #ff554d;border-radius:5px;color:#ff554d;"
    "font:16px \"Microsoft YaHei\";}QPushButton:hover{background:#ff554d;color:#ffffff;}");
const QString kComboStyle = QStringLiteral(
    "QComboBox{border:1px solid rgb(233,233,233);border-radius:1px;padding:1px 18px 1px 3px;"
    "min-width:6em;color:#343434;background:rgb(247,247,247);}"
    "QComboBox:editable{background:red;}"
    "QComboBox:on{padding-top:3px;padding-left:4px;}"
    "QComboBox::drop-down{subcontrol-origin:padding;subcontrol-position:top right;width:36px;"
    "background:rgb(232,232,232);border-left-width:1px;border-left-color:darkgray;"
    "border-left-style:solid;border-top-right-radius:3px;border-bottom-right-radius:3px;}"
    "QComboBox::down-arrow{image:url(:resource/selfstyle/menu/avsetting_combox.png);}"
    "QComboBox::down-arrow:on{top:1px;left:1px;}");

// The helpers here are free functions without a tr() of their own, so the class name is given as
// the context and their texts are looked up together with the class's.
QString Tr(const char* text)
{
    return QCoreApplication::translate("DeviceManager", text);
}

QLabel* FormLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(Tr(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(60, 30);
    label->setStyleSheet(kLabelStyle);
    return label;
}

QComboBox* FormCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumWidth(119);
    box->setMaximumWidth(300);
    box->setFixedHeight(36);
    box->setStyleSheet(kComboStyle);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QPushButton* OutlineButton(QWidget* parent, const char* name, const char* text, int width)
{
    auto* button = new QPushButton(Tr(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(width, 36);
    button->setStyleSheet(kOutlineButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Fills `devices` with the engine's devices of `type` and `box` with their
// names; the number found. Without a device the box says so in a row of
// its own, which stands for no element of the list and is never applied.
int Enumerate(std::vector<DeviceRecord>& devices, int type, QComboBox* box, const char* logLine,
    const char* noDevice)
{
    // The box is only appended to here, so the caller has to empty it first, as DeviceReEnum()
    // does; otherwise row i would no longer be element i.
    MacEnumerateDevices(devices, type);
    for (const DeviceRecord& device : devices) {
        const QString name = QString::fromStdString(device.deviceName);
        qDebug() << logLine << name;
        box->addItem(name);
    }
    // With no device the box has one row but the function returns 0 and the list stays empty,
    // which is how ApplyChoice() can tell this row from a real one.
    if (devices.empty())
        box->addItem(Tr(noDevice));
    return int(devices.size());
}

// The exact name first, then the first name that contains it.
std::string FindDeviceId(const std::vector<DeviceRecord>& devices, const std::string& name)
{
    // An empty string is found inside any string, so without this check the second loop would
    // return the first device in the list.
    if (name.empty())
        return std::string();
    for (const DeviceRecord& device : devices) {
        if (device.deviceName == name)
            return device.deviceId;
    }
    // A separate second pass keeps an exact match ahead of an earlier partial one: with "USB Mic
    // 2" before "USB Mic" in the list, the name "USB Mic" gets the second entry, not the first.
    for (const DeviceRecord& device : devices) {
        if (device.deviceName.find(name) != std::string::npos)
            return device.deviceId;
    }
    return std::string();
}

// Sends the box's chosen device to the engine, or does nothing if the row stands for no device.
void ApplyChoice(const QComboBox* box, const std::vector<DeviceRecord>& devices, int type)
{
    const int row = box->currentIndex();
    // An emptied box has the current row -1, and the "no device" row is 0 against a list of size
    // 0, so neither gets through. The sign is checked before the cast because -1 as size_t would
    // be a huge number.
    if (box->count() > 0 && row >= 0 && size_t(row) < devices.size())
        MacSetDevice(type, devices[size_t(row)].deviceId);
}

} // namespace

// BuildForm() has to run first: it creates the buttons connected below and gives the content the
// size that the frame is computed from.
DeviceManager::DeviceManager(QWidget* parent)
    : QFrame(parent)
    , m_pContent(new QFrame(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    BuildForm();
    // The frame is larger than the 500 by 350 content by the shadow's width on each side, and the
    // content is moved in by the same width, leaving a border for paintEvent() to draw the card
    // in.
    resize(m_pContent->width() + 2 * kCardShadow, m_pContent->height() + 2 * kCardShadow);
    m_pContent->move(kCardShadow, kCardShadow);
    connect(m_pOk, &QPushButton::clicked, this, &DeviceManager::ChanngeDevice);
    connect(m_pCancel, &QPushButton::clicked, this, &DeviceManager::HideDialog);
    connect(m_pClose, &QPushButton::clicked, this, &DeviceManager::HideDialog);
    connect(m_pAvTest, &QPushButton::clicked, this, &DeviceManager::ShowAVTestDialog);
    // The dialog listens to its own signal, so whoever holds the dialog can select a device by
    // emitting it.
    connect(
        this, &DeviceManager::DefaultDeviceChanged, this, &DeviceManager::OnDefaultDeviceChanged);
    // A change in the system's devices refreshes the boxes only while they are on screen and
    // filled. A hidden dialog ignores it. The connection ends with the dialog, since `this` is its
    // context.
    connect(&AvDeviceList::System(), &AvDeviceList::Changed, this, [this] {
        if (isVisible() && m_bFilled)
            DeviceReEnum();
    });
    // A child hidden explicitly stays hidden when its parent is shown, so the dialog waits for
    // ShowDialog().
    hide();
}

void DeviceManager::BuildForm()
{
    m_pContent->setObjectName(QStringLiteral("DeviceManager"));
    m_pContent->setWindowTitle(QStringLiteral("Frame"));
    m_pContent->resize(500, 350);
    m_pContent->setFrameShape(QFrame::StyledPanel);
    m_pContent->setFrameShadow(QFrame::Raised);
    m_pContent->setStyleSheet(QStringLiteral("QFrame{background:#ffffff;border:0px;}"));
    PlaceFormChild<QLabel>(m_pContent, "label", QRect(0, 0, 500, 48));
    auto* title = PlaceFormChild<QPushButton>(
        m_pContent, "pushButtonDesc", QRect(228, 14, 41, 21), Tr("设置"));
    title->setStyleSheet(QStringLiteral("border:0px;color:#343434;font:18px \"Microsoft YaHei\";"));
    m_pClose = PlaceFormChild<QPushButton>(m_pContent, "pushButtonClose", QRect(467, 9, 28, 28));
    m_pClose->setFixedSize(28, 28);
    m_pClose->setStyleSheet(
        QStringLiteral("border:0px;image:url(:resource/menubar/x1.75/close.png);"));
    m_pClose->setCursor(Qt::PointingHandCursor);

    // The height fits the four rows exactly: 4 x 36 for the controls, 3 x 10 for the spacing and 2
    // x 4 for the margins make 182.
    auto* grid = PlaceFormChild<QWidget>(m_pContent, "layoutWidget", QRect(50, 70, 406, 182));
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(10);
    gridLayout->setContentsMargins(0, 4, 0, 4);
    m_pMicrophones = FormCombo(grid, "comBox4Audio");
    m_pSpeakers = FormCombo(grid, "comBox4AudioOut");
    m_pCameras = FormCombo(grid, "comBox4Video");
    m_pAvTest = OutlineButton(grid, "btnAvTest", "语音自测", 300);
    gridLayout->addWidget(FormLabel(grid, "label_2", "麦克风"), 0, 0);
    gridLayout->addWidget(m_pMicrophones, 0, 1);
    gridLayout->addWidget(FormLabel(grid, "label_4", "听筒"), 1, 0);
    gridLayout->addWidget(m_pSpeakers, 1, 1);
    gridLayout->addWidget(FormLabel(grid, "label_3", "摄像头"), 2, 0);
    gridLayout->addWidget(m_pCameras, 2, 1);
    gridLayout->addWidget(m_pAvTest, 3, 1);

    // Two buttons of 104 and the spacing of 20 take 228 of the 230 pixels; 36 of height and two
    // margins of 2 make 40.
    auto* row = PlaceFormChild<QWidget>(m_pContent, "layoutWidget1", QRect(140, 270, 230, 40));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setObjectName(QStringLiteral("horizontalLayout"));
    rowLayout->setSpacing(20);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    m_pCancel = OutlineButton(row, "pushButtonCancel", "取消", 104);
    m_pOk = OutlineButton(row, "pushButtonOk", "确定", 104);
    rowLayout->addWidget(m_pCancel);
    rowLayout->addWidget(m_pOk);
}

void DeviceManager::paintEvent(QPaintEvent*)
{
    PaintCard(this);
}

void DeviceManager::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    AvDeviceList::System().Refresh();
}

void DeviceManager::EmptyBoxes()
{
    m_pMicrophones->clear();
    m_pSpeakers->clear();
    m_pCameras->clear();
}

// Boxes and lists are emptied together before the refill, because Enumerate() appends to the
// boxes. It works on a hidden dialog too, which OnDefaultDeviceChanged() relies on.
void DeviceManager::DeviceReEnum()
{
    qDebug() << "into DeviceManager::DeviceReEnum";
    m_bFilled = true;
    EmptyBoxes();
    s_microphones.clear();
    s_speakers.clear();
    s_cameras.clear();
    const int microphones = Enumerate(s_microphones, RtcEngineDevice::Microphone, m_pMicrophones,
        "AudioIn DeviceName:", NoDeviceTexts::kMicrophone);
    const int speakers = Enumerate(s_speakers, RtcEngineDevice::Speaker, m_pSpeakers,
        "AudioOut DeviceName:", NoDeviceTexts::kSpeaker);
    Enumerate(s_cameras, RtcEngineDevice::Camera, m_pCameras, "Camara DeviceName:",
        NoDeviceTexts::kCamera);
    // The settings may not exist, in which case the counts are dropped. Only microphones and
    // speakers are counted there; a "no device" row counts as 0.
    if (ProfileSettings* settings = Nexus::GetSettings()) {
        settings->m_dwMicDeviceCount = microphones;
        settings->m_dwSoundDeviceCount = speakers;
    }
    qDebug() << "exit DeviceManager::DeviceReEnum";
}

void DeviceManager::ShowDialog()
{
    // A false result means this press closes the dialog, so the boxes are emptied and the next
    // opening enumerates again.
    if (!PrepareToggledPopup(this, Nexus::GetMainWindow())) {
        m_bFilled = false;
        EmptyBoxes();
        return;
    }
    show();
    raise();
    // The boxes can be filled already, by OnDefaultDeviceChanged() or because OK hid the dialog
    // without emptying them; the rows and the choice in them are then kept.
    if (!m_bFilled)
        DeviceReEnum();
}

// Closes without applying anything. The open drop-down lists are closed before the boxes are
// emptied and the dialog goes.
void DeviceManager::HideDialog()
{
    qDebug() << "into DeviceManager::HideDialog";
    m_bFilled = false;
    m_pCameras->hidePopup();
    m_pMicrophones->hidePopup();
    m_pSpeakers->hidePopup();
    EmptyBoxes();
    hide();
}

// Applies the rows now selected, changed or not. m_bFilled stays set and the boxes keep their
// rows, unlike in HideDialog().
void DeviceManager::ChanngeDevice()
{
    hide();
    ApplyChoice(m_pMicrophones, s_microphones, RtcEngineDevice::Microphone);
    ApplyChoice(m_pSpeakers, s_speakers, RtcEngineDevice::Speaker);
    ApplyChoice(m_pCameras, s_cameras, RtcEngineDevice::Camera);
}

void DeviceManager::OnDefaultDeviceChanged(int type, const QString& name)
{
    // Makes sure the lists are filled even if the dialog was never opened; otherwise the search
    // below would run over empty lists.
    if (!m_bFilled)
        DeviceReEnum();
    struct Kind
    {
        const char* text;
        const std::vector<DeviceRecord>& devices;
        int engineType;
    };
    const Kind kinds[] = { { "audio in", s_microphones, RtcEngineDevice::Microphone },
        { "audio out", s_speakers, RtcEngineDevice::Speaker },
        { "camera", s_cameras, RtcEngineDevice::Camera } };
    // Keeps the index below within the table: type 1 reads kinds[0], the microphone, and type 3
    // reads kinds[2], the camera.
    if (type < 1 || type > 3)
        return;
    const Kind& kind = kinds[type - 1];
    const std::string id = FindDeviceId(kind.devices, name.toStdString());
    if (id.empty()) {
        qDebug() << "into OnDefaultDeviceChanged" << kind.text
                 << ", cannot find device id from devicename, and devicename:" << name;
        return;
    }
    qDebug() << "into OnDefaultDeviceChanged" << kind.text
             << ", has already find device id from devicename, and devicename:" << name;
    MacSetDevice(kind.engineType, id);
}

void DeviceManager::ShowAVTestDialog()
{
    hide();
    // The cast gives null for a missing pane or one of another class, and then the dialog is just
    // hidden.
    if (auto* top = qobject_cast<TopArea*>(Nexus::GetPane(Nexus::Pane::TopArea)))
        emit top->Bar().ShowAVTestDialog();
}
