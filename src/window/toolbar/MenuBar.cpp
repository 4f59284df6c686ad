#include "window/toolbar/MenuBar.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/NoticeCodes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "media/PaneCall.h"
#include "media/ScreenShare.h"
#include "platform/EngineBridge.h"
#include "platform/MICVolumeAnalyse.h"
#include "platform/ScreenShot.h"
#include "platform/SystemVolume.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiWidget.h"
#include "widgets/FormPlacement.h"
#include "widgets/QMeter.h"
#include "window/ClassroomGeometry.h"
#include "window/MiddleArea.h"
#include "window/notices/MsgNotifyWindow.h"
#include "window/notices/NoticeTable.h"

#include <QDebug>
#include <QEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QtMath>

#include <utility>

namespace {

constexpr int kBar = ClassroomGeometry::kStrip;
constexpr int kToolIcon = 24;
constexpr int kSliderWidth = 36;
constexpr int kSliderHeight = 150;
constexpr int kFullLevel = 255;
constexpr int kHoverMs = 1000;
constexpr int kMeasureMs = 500;
constexpr int kMeterGap = 5; // the least room between the meter and the right group
constexpr int kTalkDisabled = 98;
constexpr int kTalkFree = 68;
constexpr int kTalkHoldAlt = 96;
constexpr int kTalkAltHeld = 88;
constexpr int kReportWidth = 88;
constexpr int kMarkWidth = 44;
constexpr QSize kRecordStatus(55, 16);
constexpr int kMicInUse = 16; // OnUpdateMacphone: ALT pressed
constexpr int kMicNormal = 32; // ALT released
constexpr int kMicRights = 4;
constexpr int kMicBeforeToggle = 8;
const char kVideoTip[] = "开启视频";
const char kMicrophoneTip[] = "麦克风音量调节";
constexpr int kSignHeight = 20;
constexpr int kSignPadding = 12; // both sides together, as its style sheet says

// What the bar says while the media channel is down: the lost-media
// notice's own words, for as long as it lasts.
QString MediaDownText()
{
    return QString::fromUtf8(FindNotice(NoticeMediaLost)->text);
}

// The pictures of the bar; window sharing and the report have one size.
QString Image(const QString& file)
{
    if (file.startsWith(QLatin1String("screen_share"))
        || file.startsWith(QLatin1String("course_report")))
        return QStringLiteral(":resource/menubar/x1.5/") + file;
    return WithScaleLabel(QStringLiteral(":resource/menubar/%1/") + file, Nexus::GetSettings());
}

QString ButtonSheet(const QString& image, const QString& hover, const QString& hoverExtra)
{
    QString sheet = QStringLiteral("QPushButton{image: url(%1);border:0px;}").arg(Image(image));
    if (!hover.isEmpty())
        sheet += QStringLiteral("QPushButton::hover{image: url(%1);border:0px;%2}")
                     .arg(Image(hover), hoverExtra);
    return sheet;
}

} // namespace

MenuBar::MenuBar(QWidget* parent)
    : QLabel(parent)
    , m_pButtonAudioOutput(new QPushButton)
    , m_pButtonVideo(new QPushButton)
    , m_pButtonDeviceSetting(new QPushButton)
    , m_pButtonAudioMix(new QPushButton)
    , m_pButtonScreenShare(new QPushButton)
    , m_pButtonMark(new QPushButton)
    , m_pButtonMacphone(new QPushButton)
    , m_pButtonTalkMode(new QPushButton)
    , m_pButtonCourseReport(new QPushButton)
    , m_pButtonRecord(new QPushButton)
    , m_pButtonRecordStatus(new QPushButton)
    , m_pMeter(new QMeter)
    , m_pMediaDownSign(new QLabel)
    , m_inputDevice(QAudioDeviceInfo::defaultInputDevice())
{
    setObjectName(QStringLiteral("MENUAREA"));
    BuildButtons();
    ConnectButtons();
    m_volumOutputSlider.hide();
    m_volumeInputSlider.hide();
    m_recordCloseDialog.SetAnchor(m_pButtonRecord);
    m_recordNoteDialog.SetAnchor(m_pMeter);
    m_measureTimer.setInterval(kMeasureMs);
    connect(&m_measureTimer, &QTimer::timeout, this, &MenuBar::CalcuMicroVolum);
    hide();
}

MenuBar::~MenuBar()
{
    m_volumOutputSlider.setParent(nullptr);
    m_volumeInputSlider.setParent(nullptr);
    StartAudioMeasureCmd(MeasureRelease);
}

void MenuBar::BuildButtons()
{
    const struct
    {
        QPushButton* button;
        const char* name;
        const char* tip;
        QSize size;
    } buttons[] = {
        { m_pButtonAudioOutput, "buttonAudioOutput", "音量大小", QSize(kToolIcon, kToolIcon) },
        { m_pButtonVideo, "buttonVideo", kVideoTip, QSize(kToolIcon, kToolIcon) },
        { m_pButtonDeviceSetting, "buttonDeviceSetting", "音视频设置",
            QSize(kToolIcon, kToolIcon) },
        { m_pButtonAudioMix, "buttonAudioMix", "音频伴奏", QSize(kToolIcon, kToolIcon) },
        { m_pButtonScreenShare, "buttonScreenShare", "屏幕共享", QSize(kToolIcon, kToolIcon) },
        { m_pButtonMark, "buttonMark", "标记", QSize(kMarkWidth, kToolIcon) },
        { m_pButtonMacphone, "buttonMacphone", kMicrophoneTip, QSize(kToolIcon, kToolIcon) },
        { m_pButtonTalkMode, "buttonTalkMode", "", QSize(kTalkHoldAlt, kBar - 1) },
        { m_pButtonCourseReport, "buttonCourseReport", "课件异常上报",
            QSize(kReportWidth, kBar - 1) },
        { m_pButtonRecord, "buttonRecord", "录音", QSize(kToolIcon, kToolIcon) },
        { m_pButtonRecordStatus, "buttonRecordStatus", "", kRecordStatus },
    };
    for (const auto& entry : buttons) {
        entry.button->setParent(this);
        entry.button->setObjectName(QString::fromLatin1(entry.name));
        entry.button->setToolTip(QString::fromUtf8(entry.tip));
        entry.button->resize(entry.size);
        entry.button->setFocusPolicy(Qt::NoFocus);
        if (entry.button != m_pButtonTalkMode && entry.button != m_pButtonRecordStatus)
            entry.button->setCursor(Qt::PointingHandCursor);
    }
    m_pButtonRecordStatus->setFlat(true);
    m_pButtonRecordStatus->hide();
    m_pMeter->setParent(this);
    m_pMeter->setFocusPolicy(Qt::NoFocus);
    m_pMeter->resize(60, 16);
    m_pMediaDownSign->setParent(this);
    m_pMediaDownSign->setObjectName(QStringLiteral("mediaDownSign"));
    m_pMediaDownSign->setStyleSheet(
        QStringLiteral("#mediaDownSign{background-color:#FFF0D0;color:#333333;border:0px;"
                       "padding:0px 6px;font:12px \"Microsoft YaHei\";}"));
    m_pMediaDownSign->setToolTip(MediaDownText());
    m_pMediaDownSign->hide();
}

void MenuBar::ConnectButtons()
{
    connect(this, &MenuBar::UpdateVolumInfo, this, &MenuBar::OnUpdateVolumInfo);
    connect(this, &MenuBar::CleanUp, this, &MenuBar::OnCleanUp);
    connect(this, &MenuBar::UpdateMacphone, this, &MenuBar::OnUpdateMacphone);
    connect(this, &MenuBar::UpdateUIByPermission, this, &MenuBar::OnUpdateUIByPermission);
    connect(this, &MenuBar::HidePopUpWidget, this, &MenuBar::OnHidePopUpWidget);
    connect(this, &MenuBar::ButtonWithCmdPress, &m_voicePanel, &VoicePanel::OnButtonWithCmdPress);
    connect(m_pButtonRecord, &QPushButton::clicked, this, &MenuBar::OnAudioRecordPressed);
    connect(m_pButtonAudioOutput, &QPushButton::clicked, this, &MenuBar::MuteAudioOutput);
    connect(m_pButtonMacphone, &QPushButton::clicked, this, &MenuBar::MuteAudioInput);
    connect(m_pButtonAudioMix, &QPushButton::clicked, this, &MenuBar::ShowAudioMixDialog);
    connect(m_pButtonTalkMode, &QPushButton::clicked, &m_voicePanel, &VoicePanel::ShowPanel);
    connect(m_pButtonDeviceSetting, &QPushButton::clicked, &m_deviceManager,
        &DeviceManager::ShowDialog);
    connect(m_pButtonVideo, &QPushButton::clicked, this, [] {
        if (DataManager* dataManager = Nexus::GetDataManager())
            emit dataManager->OpenVideo(true);
    });
    connect(m_pButtonMark, &QPushButton::clicked, this, [] {
        if (DataManager* dataManager = Nexus::GetDataManager())
            emit dataManager->UserMakeMark();
    });
    connect(m_pButtonCourseReport, &QPushButton::clicked, this, [] { OpenScreenShot(5, 1); });
    connect(m_pButtonScreenShare, &QPushButton::clicked, this, [this] {
        if (m_pScreenShare && m_pScreenShare->IsSharing()) {
            ShowNotice(NoticeAlreadySharing);
            return;
        }
        delete m_pScreenShare.data();
        m_pScreenShare = new ScreenShare;
        m_pScreenShare->show();
        m_pScreenShare->RefreshWindowList();
    });
    connect(&m_volumOutputSlider, &QSlider::valueChanged, this, [this](int value) {
        CallPaneMember(Nexus::Pane::Player, "SetPlayerOutVolume", Q_ARG(int, value));
        RefreshAudioBtnIcon();
    });
    connect(&m_volumeInputSlider, &QSlider::valueChanged, this, [](int value) {
        CallPaneMember(Nexus::Pane::Player, "SetPlayerInVolume", Q_ARG(int, value));
    });
    // Each timer closes its slider a second after the pointer left both the
    // button and the slider; connected once, so one time-out toggles once.
    connect(&m_outputHoverTimer, &QTimer::timeout, this, [this] {
        if (m_volumOutputSlider.isVisible())
            ShowAudioOutputSlider();
        m_outputHoverTimer.stop();
    });
    connect(&m_inputHoverTimer, &QTimer::timeout, this, [this] {
        if (m_volumeInputSlider.isVisible())
            ShowAudioInputSlider();
        m_inputHoverTimer.stop();
    });
    connect(&m_recordSetDialog, &AudioRecordSetDialog::RecordingChanged, this, [this] {
        OnUpdateAudioRecordStatus();
        SetupLayout(m_pMainWindow);
    });
    connect(&m_recordCloseDialog, &AudioRecordCloseDialog::RecordStopped, this, [this] {
        m_recordNoteDialog.ShowNote();
        OnUpdateAudioRecordStatus();
        SetupLayout(m_pMainWindow);
    });
}

QPushButton* MenuBar::Button(const QString& name) const
{
    return findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

bool MenuBar::OwnRight(int bit) const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && (dataManager->Permission() & bit);
}

int MenuBar::OwnActionStatus() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? dataManager->ActionStatus() : 0;
}

bool MenuBar::MicMuted() const
{
    const ProfileSettings* settings = Nexus::GetSettings();
    return settings && settings->m_dwMicState == 1;
}

bool MenuBar::SpeakerMuted() const
{
    const ProfileSettings* settings = Nexus::GetSettings();
    return settings && settings->m_dwSpeakerState == 1;
}

// The microphone is open only while the bar shows it open: media up, the
// right held, not muted by the user, and free talk or ALT held.
bool MenuBar::MicrophoneOpen() const
{
    if (m_bMediaDown || !OwnRight(PermissionMicrophone) || MicMuted())
        return false;
    const int mode = m_voicePanel.VoiceMode();
    return mode == VoicePanel::ModeFreeTalk || (mode == VoicePanel::ModeHoldAlt && m_bAltHeld);
}

// Only the bar opens the engine's microphone, and an engine starts muted:
// what the bar sent last is what the engine does, so only a change is sent.
// A lesson's InitUI forgets it, its engine being a new one.
void MenuBar::ApplyMicrophone()
{
    const int mute = MicrophoneOpen() ? 0 : 1;
    if (std::exchange(m_dwMicSent, mute) != mute)
        CallPaneMember(Nexus::Pane::Player, "MuteLocalAudio", Q_ARG(int, mute));
}

void MenuBar::ReportMicrophone(int status)
{
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->LocalMicropStatusNofity(status);
}

void MenuBar::ShowNotice(int code)
{
    if (QObject* middle = Nexus::GetPane(Nexus::Pane::MiddleArea))
        QMetaObject::invokeMethod(middle, "ShowMsgNotifyWidget", Q_ARG(int, code));
}

void MenuBar::SetButtonImage(
    QPushButton* button, const QString& image, const QString& hover, const QString& hoverExtra)
{
    button->setStyleSheet(ButtonSheet(image, hover, hoverExtra));
}

void MenuBar::InitUI()
{
    // A renewed classroom connection announces the own user again within
    // the lesson: the talk mode and the microphone stay as the user left
    // them (the data layer tells the room again what is sent), and only the
    // rights are looked at anew.
    if (std::exchange(m_bInLesson, true)) {
        ApplyMicrophone();
        OnUpdateMacphone(kMicRights);
        return;
    }
    StyleSliders();
    setStyleSheet(QStringLiteral(
        "#MENUAREA{background:#FAFBFC;border-top:1px solid #dadbdc;border-right:1px solid "
        "#dadbdc;color:rgb(102,102,102);font:12px \"Microsoft YaHei\";}"));
    SetButtonImage(
        m_pButtonAudioMix, QStringLiteral("audio_mix.png"), QStringLiteral("audio_mix_hover.png"));
    SetButtonImage(m_pButtonScreenShare, QStringLiteral("screen_share.png"),
        QStringLiteral("screen_share_hover.png"));
    SetButtonImage(m_pButtonMark, QStringLiteral("mark.png"), QStringLiteral("mark_hover.png"));
    SetButtonImage(m_pButtonCourseReport, QStringLiteral("course_report.png"),
        QStringLiteral("course_report_hover.png"));
    SetButtonImage(m_pButtonDeviceSetting, QStringLiteral("footer_icon_set_normal.png"),
        QStringLiteral("footer_icon_set_hover.png"));
    // The microphone starts closed (below): what it heard before ends here.
    StartAudioMeasureCmd(MeasurePause);
    InitializeAudioMeasure();
    m_voicePanel.SetVoiceMode(VoicePanel::ModeHoldAlt);
    m_voicePanel.SetOwner(this);
    m_bAltHeld = false;
    m_dwMicSent = -1;
    ApplyMicrophone();
    StyleTalkModeButton();
    OnUpdateMacphone(kMicRights);
    WatchEvents(true);
}

void MenuBar::StyleSliders()
{
    for (QSlider* slider : { &m_volumOutputSlider, &m_volumeInputSlider }) {
        slider->setRange(0, kFullLevel);
        slider->setSingleStep(1);
        slider->setOrientation(Qt::Vertical);
        slider->setFixedSize(kSliderWidth, kSliderHeight);
        slider->setStyleSheet(QStringLiteral(
            "QSlider{background-color: rgb(255, 255, 255); min-width:35px;max-width:35px;"
            "border:1px solid rgb(241, 241, 241);}QSlider::add-page:vertical {      "
            "background-color: rgb(233, 86, 87); width:5px;}QSlider::groove:vertical  { "
            "background:rgb(231, 231, 231); width:7px;top:10px;bottom:10px;}"
            "QSlider::handle:vertical {height: 8px;width:25px;border-radius: 3px;"
            "background:rgb(233, 86, 87);border:1px solid rgb(233, 86, 87);  "
            "margin: -6 -11 -6 -11px; }"));
    }
}

void MenuBar::WatchEvents(bool on)
{
    QWidget* window = Nexus::GetMainWindow();
    QList<QObject*> watched = { &m_volumeInputSlider, &m_volumOutputSlider, m_pButtonAudioOutput,
        m_pButtonMacphone, m_pButtonTalkMode };
    if (window)
        watched.append(window);
    for (QObject* object : watched) {
        object->removeEventFilter(this);
        if (on)
            object->installEventFilter(this);
    }
}

void MenuBar::CenterY(QWidget* widget, int x)
{
    widget->move(x, (kBar - widget->height()) / 2);
}

void MenuBar::SetupLayout(QWidget* mainWindow)
{
    if (!mainWindow) {
        qDebug() << "[Error], in MenuBar::SetupLayout, win is NULL";
        return;
    }
    m_pMainWindow = mainWindow;
    AdoptChild(this, mainWindow);
    const ClassroomGeometry geometry = ClassroomGeometry::Of(mainWindow);
    resize(mainWindow->width() - geometry.left - geometry.right, kBar);
    move(geometry.left, mainWindow->height() - kBar);
    LayoutLeftGroup(geometry.left, mainWindow->height());
    LayoutRightGroup();
    FitMeter();
    const DataManager* dataManager = Nexus::GetDataManager();
    OnUpdateUIByPermission(dataManager ? dataManager->Permission() : 0);
    UpdateUIByStates(OwnActionStatus());
    show();
}

void MenuBar::LayoutLeftGroup(int leftWidth, int height)
{
    CenterY(m_pButtonAudioOutput, 10);
    RefreshAudioBtnIcon();
    AdoptChild(&m_volumOutputSlider, m_pMainWindow);
    m_volumOutputSlider.move(leftWidth + 5, height - kBar - kSliderHeight);
    m_volumOutputSlider.hide();
    CenterY(m_pButtonVideo, m_pButtonAudioOutput->width() + 29);
    StyleVideoButton(OwnActionStatus());
    CenterY(m_pButtonDeviceSetting, m_pButtonVideo->x() + kToolIcon + 19);
    m_pButtonDeviceSetting->show();
    CenterY(m_pButtonMacphone, m_pButtonDeviceSetting->x() + kToolIcon + 19);
    AdoptChild(&m_volumeInputSlider, m_pMainWindow);
    m_volumeInputSlider.move(m_pButtonMacphone->x() + leftWidth - 5, height - kBar - kSliderHeight);
    m_volumeInputSlider.hide();
    StyleTalkModeButton();
    m_pButtonTalkMode->move(m_pButtonMacphone->x() + kToolIcon + 15, (kBar - (kBar - 1)) / 2 + 2);
    m_pButtonTalkMode->show();
    m_pMeter->move(m_pButtonTalkMode->x() + m_pButtonTalkMode->width() + 15, 12);
    m_pMeter->show();
}

// From the right edge: the record button (and its "recording" label), then
// the teaching side's mixing, sharing and report, or everyone else's marks.
void MenuBar::LayoutRightGroup()
{
    const int w = width();
    const DataManager* dataManager = Nexus::GetDataManager();
    const int role = dataManager ? int(dataManager->m_dwUserRole) : 0;
    m_pButtonRecord->hide();
    OnUpdateAudioRecordStatus();
    const int recordOffset
        = m_pButtonRecordStatus->isHidden() ? 39 : 39 + kRecordStatus.width() + 10;
    CenterY(m_pButtonRecord, w - recordOffset);
    int offset = recordOffset + kToolIcon + 19;
    const bool teaching = role == RoleTeacher;
    m_pButtonAudioMix->setVisible(teaching);
    m_pButtonScreenShare->setVisible(teaching);
    m_pButtonCourseReport->setVisible(teaching);
    m_pButtonMark->setVisible(role >= RoleStudent);
    if (teaching) {
        CenterY(m_pButtonAudioMix, w - offset);
        offset += kToolIcon + 13;
        CenterY(m_pButtonScreenShare, w - offset);
        offset += kToolIcon + 13;
        CenterY(m_pButtonCourseReport, w - offset - kReportWidth + 18);
        offset += kReportWidth + 13;
    }
    if (role >= RoleStudent)
        CenterY(m_pButtonMark, w - offset - kMarkWidth + 18);
}

// A narrow bar (a small window with a video tile, while recording) leaves
// the meter no room between the two groups: it gives way rather than lie
// over a button.
void MenuBar::FitMeter()
{
    int rightGroup = width();
    for (const QWidget* control : { m_pButtonRecordStatus, m_pButtonRecord, m_pButtonAudioMix,
             m_pButtonScreenShare, m_pButtonCourseReport, m_pButtonMark }) {
        if (control->isVisibleTo(this))
            rightGroup = qMin(rightGroup, control->x());
    }
    m_pMeter->setVisible(!m_bMediaDown && m_pMeter->geometry().right() < rightGroup - kMeterGap);
    PlaceMediaDownSign(rightGroup - kMeterGap);
}

// While the media channel is down the sign takes the meter's place (the
// meter measures nothing that reaches anyone), cut short on a narrow bar.
void MenuBar::PlaceMediaDownSign(int right)
{
    m_pMediaDownSign->setVisible(m_bMediaDown);
    if (!m_bMediaDown)
        return;
    m_pMediaDownSign->ensurePolished();
    const int x = m_pMeter->x();
    const int room = qMax(0, right - x);
    qreal shown = 0;
    m_pMediaDownSign->setText(
        ElideToWidth(m_pMediaDownSign->font(), MediaDownText(), room - kSignPadding, &shown));
    m_pMediaDownSign->setGeometry(
        x, (kBar - kSignHeight) / 2, qMin(room, qCeil(shown) + kSignPadding), kSignHeight);
    m_pMediaDownSign->raise();
}

void MenuBar::StyleTalkModeButton()
{
    // Push-to-talk ends with the microphone right or the hold-ALT mode.
    if (!OwnRight(PermissionMicrophone) || m_voicePanel.VoiceMode() != VoicePanel::ModeHoldAlt)
        m_bAltHeld = false;
    QString image = QStringLiteral("footer_icon_alt_normal.png");
    int width = kTalkHoldAlt;
    if (!OwnRight(PermissionMicrophone)) {
        image = QStringLiteral("footer_icon_disable_normal.png");
        width = kTalkDisabled;
    } else if (m_voicePanel.VoiceMode() == VoicePanel::ModeFreeTalk) {
        image = QStringLiteral("footer_icon_free_normal.png");
        width = kTalkFree;
    } else if (m_bAltHeld) {
        // A new layout while ALT is held keeps saying that the microphone is open.
        image = QStringLiteral("footer_icon_alt_press.png");
        width = kTalkAltHeld;
    }
    m_pButtonTalkMode->resize(width, kBar - 1);
    SetButtonImage(m_pButtonTalkMode, image, QString());
}

void MenuBar::StyleVideoButton(int status)
{
    if (!OwnRight(PermissionCamera) || m_bMediaDown)
        SetButtonImage(m_pButtonVideo, QStringLiteral("footer_icon_viedio_disable.png"),
            QStringLiteral("footer_icon_viedio_disable.png"));
    else if (status & ActionCameraOn)
        SetButtonImage(m_pButtonVideo, QStringLiteral("footer_icon_viedio_using.png"),
            QStringLiteral("footer_icon_viedio_using_hover.png"));
    else
        SetButtonImage(m_pButtonVideo, QStringLiteral("footer_icon_viedio_normal.png"),
            QStringLiteral("footer_icon_viedio_hover.png"));
}

void MenuBar::UpdateUIByStates(int status)
{
    StyleVideoButton(status);
}

void MenuBar::OnUpdateUIByPermission(int permission)
{
    if (permission & PermissionCamera)
        SetButtonImage(m_pButtonVideo, QStringLiteral("footer_icon_viedio_normal.png"),
            QStringLiteral("footer_icon_viedio_hover.png"));
    else
        SetButtonImage(m_pButtonVideo, QStringLiteral("footer_icon_viedio_disable.png"),
            QStringLiteral("footer_icon_viedio_disable.png"));
    m_pButtonVideo->show();
    m_pButtonMacphone->show();
    OnUpdateMacphone(kMicRights);
    StyleTalkModeButton();
    m_pButtonTalkMode->show();
    ApplyMicrophone();
}

void MenuBar::OnUpdateMacphone(int type)
{
    const QString normal = QStringLiteral("footer_icon_microphone_normal.png");
    const QString inUse = QStringLiteral("footer_icon_microphone_using.png");
    const QString disabled = QStringLiteral("footer_icon_microphone_disable.png");
    QString image;
    switch (type) {
    case kMicRights:
        if (!OwnRight(PermissionMicrophone)) {
            StartAudioMeasureCmd(MeasurePause);
            image = disabled;
        } else if (MicMuted()) {
            image = disabled;
        } else {
            const int mode = m_voicePanel.VoiceMode();
            image = mode == VoicePanel::ModeHoldAlt ? normal
                : mode == VoicePanel::ModeFreeTalk  ? inUse
                                                    : disabled;
        }
        break;
    case kMicBeforeToggle:
        image = MicMuted() ? normal : disabled;
        break;
    case kMicInUse:
        image = inUse;
        break;
    case kMicNormal:
        image = normal;
        break;
    default:
        return;
    }
    if (m_bMediaDown)
        image = disabled;
    if (image == normal)
        SetButtonImage(
            m_pButtonMacphone, normal, QStringLiteral("footer_icon_microphone_hover.png"));
    else if (image == inUse)
        SetButtonImage(m_pButtonMacphone, inUse, inUse,
            QStringLiteral("background-color:rgba(244,244,244,99%);"));
    else
        SetButtonImage(m_pButtonMacphone, disabled, disabled);
}

// The speaker's picture follows the user's mute.
void MenuBar::RefreshAudioBtnIcon(int)
{
    if (SpeakerMuted())
        SetButtonImage(m_pButtonAudioOutput, QStringLiteral("footer_icon_audio4_normal.png"),
            QStringLiteral("footer_icon_audio4_hover.png"));
    else
        SetButtonImage(m_pButtonAudioOutput, QStringLiteral("footer_icon_audio1_normal-.png"),
            QStringLiteral("footer_icon_audio1_hover.png"));
}

void MenuBar::MuteAudioOutput()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings)
        return;
    if (settings->m_dwSpeakerState == 1) {
        settings->m_dwSpeakerState = 0;
        StartAudioMeasureCmd(
            m_voicePanel.VoiceMode() == VoicePanel::ModeFreeTalk ? MeasureStart : MeasurePause);
        RefreshAudioBtnIcon();
        if (m_volumOutputSlider.isHidden())
            ShowAudioOutputSlider();
        CallPaneMember(
            Nexus::Pane::Player, "SetPlayerOutVolume", Q_ARG(int, m_volumOutputSlider.value()));
        return;
    }
    settings->m_dwSpeakerState = 1;
    RefreshAudioBtnIcon();
    if (m_volumOutputSlider.isVisible())
        ShowAudioOutputSlider();
    StartAudioMeasureCmd(MeasurePause);
    CallPaneMember(Nexus::Pane::Player, "SetPlayerOutVolume", Q_ARG(int, 0));
}

void MenuBar::MuteAudioInput()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings || !OwnRight(PermissionMicrophone))
        return;
    OnUpdateMacphone(kMicBeforeToggle);
    if (settings->m_dwMicState != 1) {
        settings->m_dwMicState = 1;
        ApplyMicrophone();
        if (m_volumeInputSlider.isVisible())
            ShowAudioInputSlider();
        StartAudioMeasureCmd(MeasurePause);
        return;
    }
    settings->m_dwMicState = 0;
    ApplyMicrophone();
    StartAudioMeasureCmd(
        m_voicePanel.VoiceMode() == VoicePanel::ModeFreeTalk ? MeasureStart : MeasurePause);
    if (m_volumeInputSlider.isHidden())
        ShowAudioInputSlider();
}

void MenuBar::ShowAudioOutputSlider()
{
    if (m_volumOutputSlider.isHidden()) {
        if (SpeakerMuted())
            return;
        m_volumOutputSlider.show();
        m_volumOutputSlider.raise();
        return;
    }
    m_volumOutputSlider.hide();
    m_volumOutputSlider.lower();
    m_outputHoverTimer.stop();
}

void MenuBar::ShowAudioInputSlider()
{
    if (m_volumeInputSlider.isHidden()) {
        if (MicMuted() || !OwnRight(PermissionMicrophone))
            return;
        const int volume = int(SystemVolume::Instance().InputVolume() * kFullLevel);
        m_volumeInputSlider.setValue(volume);
        qDebug() << "volumeInputSlider.value:" << m_volumeInputSlider.value()
                 << ", player in volum:" << volume;
        m_volumeInputSlider.show();
        m_volumeInputSlider.raise();
        return;
    }
    m_volumeInputSlider.hide();
    m_volumeInputSlider.lower();
    m_inputHoverTimer.stop();
}

// Both sliders start at the system's volumes, so an unmute restores what
// the system had rather than a volume the user never chose.
void MenuBar::OnUpdateVolumInfo()
{
    qDebug() << "into MenuBar::OnUpdateVolumInfo";
    SystemVolume& volume = SystemVolume::Instance();
    const QSignalBlocker outputBlocker(&m_volumOutputSlider);
    const QSignalBlocker inputBlocker(&m_volumeInputSlider);
    if (!SpeakerMuted())
        m_volumOutputSlider.setValue(int(volume.OutputVolume() * kFullLevel));
    m_volumeInputSlider.setValue(int(volume.InputVolume() * kFullLevel));
    qDebug() << "exit MenuBar::OnUpdateVolumInfo";
}

void MenuBar::ShowAudioMixDialog()
{
    QFileDialog dialog(this, QStringLiteral("请选择伴奏文件"));
    dialog.setNameFilter(QStringLiteral("文件(*.aac *.mp3 *.m4a)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList paths = dialog.selectedFiles();
    qDebug() << "in ShowAudioMixDialog, _pathList:" << paths;
    if (paths.isEmpty()) {
        qDebug() << "in uploadCourse not select any file.";
        return;
    }
    if (QObject* middle = Nexus::GetPane(Nexus::Pane::MiddleArea))
        QMetaObject::invokeMethod(middle, "AudioMixPlayerAdapte", Q_ARG(QString, paths.first()));
}

void MenuBar::OnAudioRecordPressed()
{
    const ProfileSettings* settings = Nexus::GetSettings();
    if (settings && settings->m_bRecording) {
        m_recordCloseDialog.ShowDialog();
        return;
    }
    if (m_recordNoteDialog.isVisible())
        m_recordNoteDialog.HideDialog();
    m_recordSetDialog.ShowDialog();
}

void MenuBar::OnUpdateAudioRecordStatus()
{
    const ProfileSettings* settings = Nexus::GetSettings();
    const bool recording = settings && settings->m_bRecording;
    m_pButtonRecord->setToolTip(recording ? QStringLiteral("结束录音") : QStringLiteral("录音"));
    if (recording)
        SetButtonImage(m_pButtonRecord, QStringLiteral("record_after.png"),
            QStringLiteral("record_after_hover.png"));
    else
        SetButtonImage(m_pButtonRecord, QStringLiteral("record_before.png"),
            QStringLiteral("record_before_hover.png"));
    m_pButtonRecord->show();
    if (!recording) {
        m_pButtonRecordStatus->hide();
        return;
    }
    m_pButtonRecordStatus->setStyleSheet(
        QStringLiteral("border:0px; color:#52C050;font: 14px Microsoft YaHei;"));
    m_pButtonRecordStatus->setText(QStringLiteral("录音中..."));
    m_pButtonRecordStatus->resize(kRecordStatus);
    m_pButtonRecordStatus->move(
        width() - kRecordStatus.width() - 10, (kBar - kRecordStatus.height()) / 2);
    m_pButtonRecordStatus->show();
}

void MenuBar::OnDeviceManagerEnum()
{
    m_deviceManager.DeviceReEnum();
}

void MenuBar::SetTalkMode(int mode)
{
    if (m_voicePanel.VoiceMode() == mode)
        return;
    m_voicePanel.SetVoiceMode(mode);
    if (m_pMainWindow)
        SetupLayout(m_pMainWindow);
    else
        ApplyMicrophone();
}

void MenuBar::BeginRecord()
{
    m_recordSetDialog.BeginRecord();
}

void MenuBar::ShowAVTestDialog()
{
    m_deviceManager.ShowAVTestDialog();
}

void MenuBar::OnDefaultDeviceChanged(int type, const QString& name)
{
    m_deviceManager.OnDefaultDeviceChanged(type, name);
}

void MenuBar::SetMediaConnected(bool connected)
{
    m_bMediaDown = !connected;
    m_pButtonVideo->setEnabled(connected);
    m_pButtonVideo->setToolTip(connected ? QString::fromUtf8(kVideoTip) : MediaDownText());
    m_pButtonMacphone->setEnabled(connected);
    m_pButtonMacphone->setToolTip(connected ? QString::fromUtf8(kMicrophoneTip) : MediaDownText());
    StyleVideoButton(OwnActionStatus());
    OnUpdateMacphone(kMicRights);
    FitMeter();
    ApplyMicrophone();
}

void MenuBar::OnHidePopUpWidget()
{
    if (QObject* left = Nexus::GetPane(Nexus::Pane::LeftArea))
        QMetaObject::invokeMethod(left, "HideUsrPermWidget");
    if (auto* middle = qobject_cast<MiddleArea*>(Nexus::GetPane(Nexus::Pane::MiddleArea))) {
        middle->OnHideColorBox();
        if (MsgNotifyWindow* notice = middle->NoticeWindow())
            notice->hide();
    }
    if (auto* chat = qobject_cast<ChatWidget*>(Nexus::GetPane(Nexus::Pane::ChatWidget))) {
        if (chat->m_pEmojiWidget)
            chat->m_pEmojiWidget->hide();
    }
}

void MenuBar::ClosePopUpWidget(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        OnHidePopUpWidget();
}

void MenuBar::OnCleanUp()
{
    m_bInLesson = false;
    delete m_pScreenShare.data();
    WatchEvents(false);
    StartAudioMeasureCmd(MeasureRelease);
    StopRecordingOnCleanUp();
    for (QWidget* popup :
        std::initializer_list<QWidget*> { &m_volumOutputSlider, &m_volumeInputSlider, &m_voicePanel,
            &m_recordSetDialog, &m_recordCloseDialog, &m_recordNoteDialog })
        popup->hide();
}

// The lesson ends: the engine stops recording, and the tool bar no longer
// says "recording". The room stays noted, so entering it again resumes.
void MenuBar::StopRecordingOnCleanUp()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings || !settings->m_bRecording)
        return;
    MacStopAudioRecording();
    settings->m_bRecording = false;
    OnUpdateAudioRecordStatus();
}

// ---- Microphone level, speaking detection and push-to-talk ----------------

void MenuBar::InitializeAudioMeasure()
{
    m_format.setSampleRate(8000);
    m_format.setChannelCount(1);
    m_format.setSampleSize(16);
    m_format.setSampleType(QAudioFormat::SignedInt);
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    if (!m_inputDevice.isNull() && !m_inputDevice.isFormatSupported(m_format)) {
        qWarning() << "Default format not supported - trying to use nearest";
        m_format = m_inputDevice.nearestFormat(m_format);
    }
    if (m_pAudioInfo)
        m_pAudioInfo->deleteLater();
    m_pAudioInfo = new AudioInfo(m_format, this);
    connect(m_pAudioInfo, &AudioInfo::update, this, &MenuBar::GetMicrophonePeakVolum);
}

void MenuBar::StartAudioMeasureCmd(int mode)
{
    qDebug() << "into MenuBar::StartAudioMeasureCmd, and mode:" << mode;
    if (!m_pAudioInfo)
        return;
    switch (mode) {
    case MeasureStart:
        if (!m_pMicrophone)
            ReadMicrophone();
        m_bMeasurePaused = false;
        m_pMeter->setValue(0);
        m_measureTimer.start();
        break;
    case MeasurePause:
        m_bMeasurePaused = true;
        EndSpeech();
        m_measureTimer.stop();
        m_pMeter->setValue(0);
        break;
    case MeasureRelease:
        EndSpeech();
        m_pAudioInfo->disconnect();
        m_pAudioInfo->Stop();
        CloseMicrophone();
        m_measureTimer.stop();
        m_pMeter->setValue(0);
        m_pAudioInfo->deleteLater();
        m_pAudioInfo = nullptr;
        break;
    default:
        break;
    }
}

// The microphone is opened on a thread of its own: a sound server that
// never tells its stream is ready would otherwise hold the window for good.
// It stays open through a pause, whose pieces are no level, as a paused
// input keeps its device; the release closes it.
void MenuBar::ReadMicrophone()
{
    m_pAudioInfo->Start();
    m_pMicrophone = MicrophoneReader::Open(m_fnOpenMicrophone
            ? m_fnOpenMicrophone
            : MicrophoneReader::DeviceOpener(m_inputDevice, m_format));
    // Pieces still on their way when the reading ends are no level either.
    connect(
        m_pMicrophone, &MicrophoneReader::Piece, m_pAudioInfo, [this](const QByteArray& samples) {
            if (m_pMicrophone && !m_bMeasurePaused && m_pAudioInfo->isOpen())
                m_pAudioInfo->write(samples);
        });
}

void MenuBar::CloseMicrophone()
{
    if (m_pMicrophone)
        std::exchange(m_pMicrophone, nullptr)->Close();
}

void MenuBar::GetMicrophonePeakVolum()
{
    if (!m_pAudioInfo)
        return;
    const int percent
        = m_detector.AddLevel(m_pAudioInfo->GetLevel(), m_pAudioInfo->LastDurationUs());
    m_pMeter->setValue(3 * percent);
}

void MenuBar::CalcuMicroVolum()
{
    const SpeakingDetector::Report report = m_detector.EndPeriod(OwnActionStatus());
    if (report != SpeakingDetector::ReportNone)
        ReportMicrophone(report);
}

// A measurement that stops hears nothing more: the speech it heard ends,
// told once (also to a room that shows speech for another reason).
void MenuBar::EndSpeech()
{
    if (!m_measureTimer.isActive())
        return;
    if (m_detector.Stop(OwnActionStatus()) == SpeakingDetector::ReportSilent)
        ReportMicrophone(SpeakingDetector::ReportSilent);
}

void MenuBar::AltPressedHandle()
{
    if (MicMuted() || !OwnRight(PermissionMicrophone))
        return;
    m_bAltHeld = true;
    OnUpdateMacphone(kMicInUse);
    m_pButtonTalkMode->resize(kTalkAltHeld, kBar - 1);
    SetButtonImage(m_pButtonTalkMode, QStringLiteral("footer_icon_alt_press.png"), QString());
    StartAudioMeasureCmd(MeasureStart);
    ApplyMicrophone();
}

void MenuBar::AltReleaseHandle()
{
    if (MicMuted() || !OwnRight(PermissionMicrophone))
        return;
    m_bAltHeld = false;
    OnUpdateMacphone(kMicNormal);
    m_pButtonTalkMode->resize(kTalkHoldAlt, kBar - 1);
    SetButtonImage(m_pButtonTalkMode, QStringLiteral("footer_icon_alt_normal.png"), QString());
    StartAudioMeasureCmd(MeasurePause); // tells the end of the speech
    ApplyMicrophone();
}

// Leaving the window while ALT is held: the release never reaches us, so
// push-to-talk ends here, whatever the speaker is doing.
void MenuBar::DeavtiveLocalSetting()
{
    qDebug() << "into MenuBar::DeavtiveLocalSetting";
    if (m_voicePanel.VoiceMode() == VoicePanel::ModeHoldAlt && m_bAltHeld) {
        m_bAltHeld = false;
        m_pButtonTalkMode->resize(kTalkHoldAlt, kBar - 1);
        SetButtonImage(m_pButtonTalkMode, QStringLiteral("footer_icon_alt_normal.png"), QString());
        OnUpdateMacphone(kMicNormal);
        StartAudioMeasureCmd(MeasurePause); // tells the end of the speech
        ApplyMicrophone();
    }
    qDebug() << "exit MenuBar::DeavtiveLocalSetting";
}

bool MenuBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate)
        DeavtiveLocalSetting();
    ClosePopUpWidget(event);
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease)
        && m_voicePanel.VoiceMode() == VoicePanel::ModeHoldAlt) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat()) {
            if (type == QEvent::KeyPress)
                AltPressedHandle();
            else
                AltReleaseHandle();
            return QLabel::eventFilter(watched, event);
        }
    }
    HoverFilter(watched, event);
    return QLabel::eventFilter(watched, event);
}

bool MenuBar::HoverFilter(QObject* watched, QEvent* event)
{
    const struct
    {
        QObject* button;
        QSlider* slider;
        QTimer* timer;
        void (MenuBar::*toggle)();
    } pairs[] = {
        { m_pButtonAudioOutput, &m_volumOutputSlider, &m_outputHoverTimer,
            &MenuBar::ShowAudioOutputSlider },
        { m_pButtonMacphone, &m_volumeInputSlider, &m_inputHoverTimer,
            &MenuBar::ShowAudioInputSlider },
    };
    const QEvent::Type type = event->type();
    for (const auto& pair : pairs) {
        if (watched == pair.button && type == QEvent::Enter && pair.slider->isHidden())
            (this->*pair.toggle)();
        else if (watched == pair.button && type == QEvent::Leave && pair.slider->isVisible())
            pair.timer->start(kHoverMs);
        else if (watched == pair.slider && type == QEvent::Enter)
            pair.timer->stop();
        else if (watched == pair.slider && type == QEvent::Leave)
            pair.timer->start(kHoverMs);
        else
            continue;
        return true;
    }
    return false;
}
