#include "window/participants/UserItem.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "widgets/DPIWidget4RoundPixmapV2.h"
#include "widgets/QtMaterialBadge.h"
#include "widgets/QtMaterialCircularProgress.h"
#include "window/ClassroomGeometry.h"
#include "window/participants/RightsIcon.h"

#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QtMath>

namespace {

constexpr int kAvatarSize = 41;
constexpr int kRingLine = 2;
constexpr int kNarrowColumn = 79; // the narrow column's width less its border
constexpr int kNarrowNameWidth = 60;
constexpr int kIconSize = 18;
constexpr int kRowIconY = 24;
constexpr int kFirstIconFromRight = 32;
constexpr int kIconStep = 23;
// Between the end of the name and the first icon: the icons' pictures have
// a margin of their own, and a two-character name must fit beside three
// icons in the teacher's column of 170 pixels.
constexpr int kNameGap = 2;
constexpr QChar kEllipsis(0x2026);
const QString kDefaultAvatar = QStringLiteral(":resource/userlist/default_avatar.png");
const QString kSeparator = QStringLiteral("      ");
const QString kIconFolder = QStringLiteral(":resource/userlist/");

QString PresenceIcon(int state)
{
    switch (state) {
    case 2:
        return QStringLiteral(":resource/userlist/status_left.svg");
    case 3:
        return QStringLiteral(":resource/userlist/status_busy.svg");
    default:
        return QStringLiteral(":resource/userlist/status_online.svg");
    }
}

// Rows share their icons: loading one (an SVG parse for the presence dots)
// per row would cost more than the rest of the row.
QIcon SharedIcon(const QString& path)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(path);
    if (it == icons.end())
        it = icons.insert(path, QIcon(path));
    return it.value();
}

QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

UserItem::UserItem(QWidget* parent)
    : QLabel(parent)
    , m_pAvatar(new DPIWidget4RoundPixmapV2(this))
    , m_pPresenceBadge(new QtMaterialBadge(m_pAvatar))
    , m_pName(new QLabel(this))
{
    m_pPresenceBadge->setRelativePosition(13, 13);
    m_pPresenceBadge->setBackgroundColor(QColor(0, 0, 0, 0));
    m_pPresenceBadge->hide();
    // The name's font and colour are set, not styled: a style sheet of its
    // own is parsed and matched for every row, the list's largest cost.
    QFont nameFont(QStringLiteral("Microsoft YaHei"));
    nameFont.setPixelSize(12);
    m_pName->setFont(nameFont);
    m_pName->setTextFormat(Qt::PlainText); // a name is never markup
    m_pAvatar->installEventFilter(this);
    m_pName->installEventFilter(this);
    installEventFilter(this);
    connect(this, &UserItem::AuthStateChanged, this,
        [this](int permission, int actionStatus) { OnAuthStateChanged(permission, actionStatus); });
}

QtMaterialBadge* UserItem::CameraBadge()
{
    if (!m_pCameraBadge) {
        m_pCameraBadge = new QtMaterialBadge(m_pAvatar);
        m_pCameraBadge->setWidthHint(21);
        m_pCameraBadge->setHeightHint(15);
        m_pCameraBadge->setRelativePosition(0, 0);
        m_pCameraBadge->setBackgroundColor(QColor(0, 0, 0, 0));
        m_pCameraBadge->hide();
    }
    return m_pCameraBadge;
}

// The icons are button icons, not style sheet images: a style sheet image
// is read from its file again for every widget it polishes.
QPushButton* UserItem::Icon(QPushButton*& icon)
{
    if (!icon) {
        icon = new RightsIcon(this);
        icon->setIconSize(QSize(kIconSize, kIconSize));
        icon->hide();
    }
    return icon;
}

void UserItem::HideIcon(QPushButton* icon)
{
    if (icon)
        icon->hide();
}

void UserItem::SetUser(const UserInfo& user)
{
    m_strHeadPath = user.m_strHeadPath;
    m_strUserName = user.m_strUserName;
    m_dwNameSpace = -1;
    m_dwUid = user.m_dwUid;
}

bool UserItem::IsOwnRow() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && dataManager->m_dwUserId == m_dwUid;
}

bool UserItem::OwnRoleIsTeaching()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && dataManager->m_dwUserRole == RoleTeacher;
}

UserInfoPtr UserItem::Record() const
{
    DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? dataManager->GetUserInfoByUid(QString::number(m_dwUid)) : UserInfoPtr();
}

void UserItem::UpdateUI(int mode)
{
    m_dwMode = mode;
    if (IsOwnRow() && !m_pPresenceMenu)
        BuildPresenceMenu();
    SetNameColour(IsOwnRow() ? QColor(Qt::red) : QColor(0x33, 0x33, 0x33));
    m_pName->setFixedHeight(20);
    if (mode == ClassroomGeometry::DisplayWide)
        LayoutWide();
    else
        LayoutNarrow();
    m_pAvatar->setImagePath(m_bAvatarLoaded ? m_strHeadPath : kDefaultAvatar);
    m_pAvatar->update();
    m_pAvatar->show();
    m_bRendered = true; // the ring's place is shown from now on
    emit LookChanged();
}

// Inside the tree the label takes the viewport's roles and draws its text
// in Text, not WindowText: both are set, as a style sheet's colour does.
void UserItem::SetNameColour(const QColor& colour)
{
    QPalette palette = m_pName->palette();
    if (palette.color(QPalette::Text) == colour && palette.color(QPalette::WindowText) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    m_pName->setPalette(palette);
}

void UserItem::BuildPresenceMenu()
{
    m_pPresenceMenu = new QMenu(this);
    const struct
    {
        int state;
        const char* text;
    } entries[] = { { 1, "在线" }, { 3, "忙碌" }, { 2, "离开" } };
    for (const auto& entry : entries) {
        auto* action = new QAction(
            SharedIcon(PresenceIcon(entry.state)), QString::fromUtf8(entry.text), this);
        const int state = entry.state;
        connect(action, &QAction::triggered, this, [this, state] {
            OnUserStateChanged(state);
            if (DataManager* dataManager = Nexus::GetDataManager())
                emit dataManager->UserStateChangeReq(state);
        });
        m_pPresenceMenu->addAction(action);
    }
    m_pPresenceBadge->setMenu(m_pPresenceMenu);
    m_pPresenceMenu->installEventFilter(this);
}

void UserItem::LayoutWide()
{
    move(0, 0);
    m_pAvatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_pAvatar->move(12, 10);
    PlaceRing();
    m_pName->setFixedHeight(15);
    m_pName->move(kAvatarSize + 22, 23);
    m_pName->setAlignment(Qt::AlignVCenter);
    FitNameBefore(width() - kFirstIconFromRight + kIconSize);
    ApplyRecord();
}

void UserItem::LayoutNarrow()
{
    move(0, 0);
    m_pAvatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_pAvatar->move((kNarrowColumn - (kAvatarSize - 1)) / 2, 8);
    PlaceRing();
    ShowName(kNarrowNameWidth);
    m_pName->move((kNarrowColumn - (m_pName->width() - 1)) / 2 - 2, kAvatarSize + 8);
    m_pName->setAlignment(Qt::AlignCenter);
    for (QPushButton* icon : { m_pMicIcon, m_pCameraIcon, m_pWhiteboardIcon }) {
        if (icon) {
            icon->resize(0, 0);
            icon->hide();
        }
    }
}

// The wide row's name ends at `right`, left of the rights icons.
void UserItem::FitNameBefore(int right)
{
    ShowName(qMax(0, right - m_pName->x()));
}

// The label is sized from the width eliding measured: its own size hint
// would lay the text out again, and laying out text is most of what a row
// costs. Hardly a glyph is narrower than a pixel, so no more characters than
// the space has pixels can show: a longer name is cut there first, with its
// "…", and a name of any length costs what a short one does.
void UserItem::ShowName(int available)
{
    if (available == m_dwNameSpace)
        return;
    m_dwNameSpace = available;
    QString name = m_strUserName;
    if (name.size() > available) {
        name.truncate(available);
        if (available > 0 && name.at(available - 1).isHighSurrogate())
            name.chop(1);
        name += kEllipsis;
    }
    // A name exactly as wide as the space fits in it.
    qreal shown = QFontMetricsF(m_pName->font()).horizontalAdvance(name);
    if (shown > available)
        name = ElideToWidth(m_pName->font(), name, available, &shown);
    m_pName->setText(name);
    m_pName->resize(qCeil(shown), m_pName->height());
}

void UserItem::ApplyRecord()
{
    if (const UserInfoPtr user = Record())
        OnAuthStateChanged(user->m_dwPermission, user->m_dwActionStatus, true);
}

// Icons take slots from the right: camera, then microphone, then brush. The
// name ends a small gap short of the leftmost icon, or the icons' margin
// short of the edge.
void UserItem::OnAuthStateChanged(int permission, int actionStatus, bool show)
{
    const int firstSlot = width() - kFirstIconFromRight;
    int slot = firstSlot;
    ShowCamera(permission & PermissionCamera, actionStatus, &slot, show);
    ShowMicrophone(permission & PermissionMicrophone, actionStatus, &slot, show);
    ShowWhiteboard(permission & PermissionWhiteboard, &slot, show);
    if (m_dwMode == ClassroomGeometry::DisplayWide)
        FitNameBefore(slot == firstSlot ? slot + kIconSize : slot + kIconStep - kNameGap);
    emit LookChanged();
}

void UserItem::ShowCamera(bool held, int actionStatus, int* slot, bool show)
{
    // The avatar follows the camera whatever the right: a right taken
    // closes the camera after it.
    ShowCameraOn(actionStatus & ActionCameraOn);
    if (m_dwMode == ClassroomGeometry::DisplayWide && !held) {
        PlaceIcon(CameraIcon(), QStringLiteral("list_icon_disvideo_normal.png"), slot, show);
        return;
    }
    // A right granted again takes its "lacking" icon away.
    HideIcon(m_pCameraIcon);
}

void UserItem::ShowCameraOn(bool on)
{
    if (on) {
        CameraBadge()->setIcon(
            SharedIcon(QStringLiteral(":resource/userlist/list_icon_viedio_using.png")));
        m_pCameraBadge->show();
        m_pAvatar->setPixmapBlur(true);
    } else {
        m_pAvatar->setPixmapBlur(false);
        if (m_pCameraBadge)
            m_pCameraBadge->hide();
    }
}

void UserItem::ShowMicrophone(bool held, int actionStatus, int* slot, bool show)
{
    if (m_dwMode == ClassroomGeometry::DisplayWide && !held) {
        PlaceIcon(MicIcon(), QStringLiteral("list_icon_disvoice_normal.png"), slot, show);
        SetSpeaking(false);
        return;
    }
    HideIcon(m_pMicIcon);
    SetSpeaking(actionStatus & ActionMicOn);
}

void UserItem::ShowWhiteboard(bool held, int* slot, bool show)
{
    if (m_dwMode != ClassroomGeometry::DisplayWide || !held) {
        HideIcon(m_pWhiteboardIcon);
        return;
    }
    // The teaching side draws anyway: its brush would say nothing.
    const UserInfoPtr user = Record();
    if (user && user->m_dwRole != RoleTeacher)
        PlaceIcon(WhiteboardIcon(), QStringLiteral("list_icon_brush_normal.png"), slot, show);
}

void UserItem::PlaceIcon(QPushButton* icon, const QString& image, int* slot, bool show)
{
    icon->setIcon(SharedIcon(kIconFolder + image));
    icon->resize(kIconSize, kIconSize);
    icon->move(*slot, kRowIconY);
    *slot -= kIconStep;
    icon->setVisible(show);
}

// The ring draws nothing while it stands still: it is made when the
// participant first speaks, as most rows never need one.
QtMaterialCircularProgress* UserItem::Ring()
{
    if (!m_pRing) {
        m_pRing = new QtMaterialCircularProgress(this);
        m_pRing->setLineWidth(kRingLine);
        m_pRing->setFocusPolicy(Qt::NoFocus);
        m_pRing->stackUnder(m_pAvatar);
        PlaceRing();
        m_pRing->show();
    }
    return m_pRing;
}

void UserItem::PlaceRing()
{
    if (!m_pRing)
        return;
    const int ring = kAvatarSize + 4 + 2 * kRingLine;
    m_pRing->setFixedSize(ring, ring);
    m_pRing->move(m_pAvatar->x() - 2 - kRingLine, m_pAvatar->y() - 2 - kRingLine);
}

// Before the row is first rendered, the speaking state has no effect.
void UserItem::SetSpeaking(bool speaking)
{
    if (!m_bRendered)
        return;
    m_bSpeakingShown = speaking;
    if (speaking)
        Ring()->startAnimation();
    else if (m_pRing)
        m_pRing->stopAnimation();
}

void UserItem::OnUserStateChanged(int state)
{
    m_dwPresence = state == 2 || state == 3 ? state : 1;
    m_pPresenceBadge->setIcon(SharedIcon(PresenceIcon(m_dwPresence)));
    m_pPresenceBadge->show();
    emit LookChanged();
}

void UserItem::OnDownloadFinished()
{
    m_bAvatarLoaded = true;
    m_pAvatar->setImagePath(m_strHeadPath);
    ApplyRecord();
    emit LookChanged();
}

// Peers write these fields: they are shown as text, never as markup.
void UserItem::OnDeviceInfoUpdate(const UserInfoPtr& user)
{
    if (!user)
        return;
    const DataManager* dataManager = Nexus::GetDataManager();
    const QString roomId = dataManager ? QString(dataManager->m_strRoomId) : QString();
    const QStringList lines = {
        Esc(user->m_strSoftwareVersion) + '(' + Esc(user->m_strSoftwareBuild) + ')' + kSeparator
            + Esc(user->m_strDeviceVersion) + kSeparator + Esc(user->m_strDeviceSystem) + ' '
            + Esc(user->m_strDeviceSystemVersion),
        QStringLiteral("服务器 ") + Esc(user->m_strNetworkServerIp) + kSeparator
            + Esc(user->m_strNetworkLocation) + Esc(user->m_strNetworkSupplier) + ' '
            + Esc(user->m_strNetworkUserIp),
        QStringLiteral("麦克风 %1个  听筒 %2个")
            .arg(user->m_dwHardwareMicCount)
            .arg(user->m_dwHardwareSoundCount),
        QStringLiteral("userId:") + QString::number(user->m_dwUid) + kSeparator
            + QStringLiteral("roomId:") + Esc(roomId),
        QStringLiteral("声网:上行 ") + Esc(user->m_strAgoraTxQos) + QStringLiteral(" 下行 ")
            + Esc(user->m_strAgoraRxQos),
    };
    m_pAvatar->setToolTip(lines.join(QStringLiteral("<br>")));
}

void UserItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton || IsOwnRow())
        return;
    if (const UserInfoPtr user = Record())
        emit PermissionMenuRequested(user, this);
}

bool UserItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter && ShowDeviceTooltip(watched))
        return QLabel::eventFilter(watched, event);
    if (watched == m_pPresenceMenu && event->type() == QEvent::Show) {
        m_pPresenceMenu->move(
            m_pPresenceMenu->x() + m_pPresenceBadge->width(), m_pPresenceMenu->y());
        return true;
    }
    return QLabel::eventFilter(watched, event);
}

// The teaching side sees each participant's devices. The first hover asks
// the room for every report (the data layer keeps one request out at once).
bool UserItem::ShowDeviceTooltip(QObject* watched)
{
    if (!OwnRoleIsTeaching() || (watched != m_pAvatar && watched != m_pName && watched != this))
        return false;
    if (m_pAvatar->toolTip().isEmpty()) {
        if (DataManager* dataManager = Nexus::GetDataManager())
            emit dataManager->DeviceInfoRequestByRoomId();
    } else if (watched != m_pAvatar) {
        static_cast<QWidget*>(watched)->setToolTip(m_pAvatar->toolTip());
    }
    return true;
}
