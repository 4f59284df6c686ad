/*
 * Draws one participant's video tile: a video area above a row with the name and the buttons. The
 * constructor makes the widgets and picks the row's contents; ShowItem() then measures everything
 * from the tile's present size and name, so both must be set before it. playFullScreen() moves the
 * same tile between its home parent and a host window of its own, and m_bFullScreen decides
 * whether the host's size counts. Hiding a video and placing the tiles again are left to the
 * Player pane, looked up at each use.
 */
#include "media/PlayerItem.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/Timings.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "media/QWidgetFullSrcExt1.h"
#include "media/VideoView.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The video area leaves room for the frame and the name row; in full
// screen only for the name row.
constexpr int kAreaMarginW = 8;
constexpr int kAreaMarginH = 33;
constexpr int kFullAreaMarginH = 29;
constexpr int kButtonSide = 24;
constexpr int kRowHeight = 24;

const QString kVideoAreaStyle = QStringLiteral(
    "background-color:rgb(222,222,222);border:1px solid #e5e5e5;border-radius:4px;");
const QString kHiddenVideoAreaStyle
    = QStringLiteral("background-color:#f2f2f2;border:1px solid #f2f2f2;border-radius:4px;");

QString TileButtonStyle(const QString& image, const QString& hover)
{
    return QStringLiteral("QPushButton{image: url(%1);background:rgba(212,212,212,0%);border:0px;}"
                          "QPushButton::hover{image: url(%2);background:rgba(244,244,244,0);"
                          "border:0px;}")
        .arg(image, hover);
}

QString VideoButtonStyle(const QString& scale, const QString& name)
{
    // arg() fills both occurrences of each marker, so "x1" and "video_open" give video_open.png
    // and video_open_hover.png from the same x1 folder.
    return QStringLiteral(
        "QPushButton{image: url(:resource/like/%1/%2.png);border:0px;"
        "background-color:rgba(0,0,0,0);}QPushButton::hover{image:url("
        ":resource/like/%1/%2_hover.png);border:0px;background-color:rgba(0,0,0,0);}")
        .arg(scale, name);
}

// Falls back to "x1" without settings or with an empty label, so the image path never lacks its
// folder.
QString ScaleLabel()
{
    const ProfileSettings* settings = Nexus::GetSettings();
    const QString label = settings ? settings->m_strScaleLabel.get() : QString();
    return label.isEmpty() ? QStringLiteral("x1") : label;
}

// Null when no pane is registered and also when the registered one is not a Player; callers must
// check.
Player* TilesPlayer()
{
    return qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player));
}

// Without lesson data this is -1, which matches no tile with a real uid.
int OwnUid()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? int(dataManager->m_dwUserId) : -1;
}

} // namespace

PlayerItem::PlayerItem(QWidget* parent, int uid)
    : QWidget(parent)
    , m_pNameField(new QLineEdit(this))
    , m_pVideoArea(new QLabel(this))
    , m_pLikeCount(new QLabel(this))
    , m_pLikeButton(new QPushButton(QStringLiteral("赞"), this))
    , m_pVideoButton(new QPushButton(this))
    , m_pFullScreenButton(new QPushButton(this))
    , m_normalSize(-1, -1)
    , m_dwUid(uid)
{
    setObjectName(QStringLiteral("PLAYER_ITEM"));
    if (parent) {
        resize(parent->size());
        m_pHomeParent = parent;
    }
    setStyleSheet(QStringLiteral("#PLAYER_ITEM{border:1px solid #e5e5e5;border-radius:4px;}"));
    m_pVideoArea->setObjectName(QStringLiteral("VIDEO_AREA"));
    m_pVideoArea->setStyleSheet(kVideoAreaStyle);
    m_pNameField->setObjectName(QStringLiteral("NAME_FIELD"));
    m_pNameField->setStyleSheet(
        QStringLiteral("color:#333333;font:100 14px Microsoft YaHei;border:0px;"
                       "background-color:rgba(222,222,222,0);"));
    m_pNameField->setFocusPolicy(Qt::NoFocus);
    m_pNameField->setEnabled(false);
    m_pLikeButton->setStyleSheet(
        QStringLiteral("color:#666666;font:16px Microsoft YaHei UI;border:0px;"
                       "background-color:rgba(222,222,222,0);"));
    m_pLikeCount->setStyleSheet(
        QStringLiteral("color:#666666;font:16px Microsoft YaHei UI;border:0px "
                       "solid red;background-color:rgba(0,0,0,0);"));
    m_pVideoButton->setObjectName(QStringLiteral("VIDEO_BUTTON"));
    m_pVideoButton->setToolTip(QStringLiteral("关闭该视频"));
    m_pVideoButton->setCursor(Qt::PointingHandCursor);
    m_pFullScreenButton->setObjectName(QStringLiteral("FULL_SCREEN_BUTTON"));
    m_pFullScreenButton->setFocusPolicy(Qt::NoFocus);
    m_pFullScreenButton->setCursor(Qt::PointingHandCursor);
    StyleFullScreenButton(false);
    // The role must be known before BuildLayout(), which chooses the row's widgets by it.
    if (const DataManager* dataManager = Nexus::GetDataManager()) {
        const UserInfoPtr user = dataManager->GetUserInfoByUid(QString::number(uid));
        m_bTeacherTile = user && user->m_dwRole == RoleTeacher;
    }
    BuildLayout();
    connect(m_pVideoButton, &QPushButton::clicked, this, &PlayerItem::OnDisableVideoClicked);
    connect(m_pFullScreenButton, &QPushButton::clicked, this, [this] {
        // The own tile is not enlarged. The data manager is checked first because without it
        // OwnUid() could not tell which tile is the own one.
        if (Nexus::GetDataManager() && m_dwUid != OwnUid())
            playFullScreen();
    });
}

// The host goes with the tile (a tile in full screen first leaves it, or
// the host would delete it once more); the video view is the video area's
// child.
PlayerItem::~PlayerItem()
{
    if (!m_pHost)
        return;
    if (parentWidget() == m_pHost)
        setParent(nullptr);
    delete m_pHost.data();
}

void PlayerItem::BuildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->addWidget(m_pVideoArea, 0, Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(5);
    row->addWidget(m_pNameField);
    row->addSpacing(5);
    // The teacher's tile takes this branch even when it is the own one; ShowItem() then hides its
    // video and full-screen buttons.
    if (m_bTeacherTile) {
        row->addStretch(3);
        row->addWidget(m_pFullScreenButton);
        row->addSpacing(5);
        row->addWidget(m_pVideoButton);
        row->addSpacing(5);
        row->addWidget(m_pLikeButton);
        row->addWidget(m_pLikeCount);
        row->addSpacing(5);
    } else if (m_dwUid != OwnUid()) {
        row->addStretch(1);
        row->addWidget(m_pVideoButton);
        row->addSpacing(5);
        row->addWidget(m_pFullScreenButton);
        row->addSpacing(5);
    }
    // The row was made without a parent; adding it here hands it to the column.
    column->addLayout(row);
}

void PlayerItem::ShowItem()
{
    const int w = width();
    const int h = height();
    // A tile of 240 by 180 gets a video area of 232 by 147.
    m_pVideoArea->setFixedSize(w - kAreaMarginW, h - kAreaMarginH);
    m_pVideoArea->show();
    m_pNameField->setFixedHeight(kRowHeight);
    // The name may take 50/175 of the tile's width: 240 gives 68 after truncation, and a name 68
    // or more pixels wide goes through the eliding.
    const int limit = int(float(w) * 50 / 175.0f);
    const QFontMetrics metrics(m_pNameField->font());
    m_pNameField->setText(metrics.horizontalAdvance(m_strName) >= limit
            ? ElideToWidth(m_pNameField->font(), m_strName, limit)
            : m_strName);
    m_pNameField->setAlignment(Qt::AlignCenter);
    m_pNameField->show();
    UpdateLikeUI();
    m_pVideoButton->setFixedSize(kButtonSide, kButtonSide);
    m_pFullScreenButton->setFixedSize(kButtonSide, kButtonSide);
    UpdateVideoBtn();
    const bool own = m_dwUid == OwnUid();
    m_pVideoButton->setVisible(!own);
    m_pFullScreenButton->setVisible(!own);
    // Cleared before the timer starts, so one request is served once however often the tile is
    // shown. With the tile as context, the timer does nothing if the tile is deleted first.
    if (m_bPendingFullScreen) {
        m_bPendingFullScreen = false;
        QTimer::singleShot(
            Timings::Instance().fullScreenDelayMs.load(), this, &PlayerItem::playFullScreen);
    }
    // Comes after UpdateVideoBtn(), which may hide the tile, so ShowItem() ends with it shown
    // either way.
    show();
    updateMacPlayerView();
}

void PlayerItem::UpdateLikeUI()
{
    // On other tiles these two are in no layout; left visible, they would be drawn in the tile's
    // corner.
    if (!m_bTeacherTile) {
        m_pLikeButton->hide();
        m_pLikeCount->hide();
        return;
    }
    if (const DataManager* dataManager = Nexus::GetDataManager())
        m_pLikeCount->setText(QString::number(dataManager->m_dwLikeCount));
    m_pLikeCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLikeCount->setFixedHeight(kRowHeight);
    m_pLikeButton->setFixedSize(kButtonSide, kButtonSide);
    m_pLikeButton->show();
    m_pLikeCount->show();
}

// Player::OnUpdateLikeCnt() picks the tiles by the user's role at that moment; whether the count
// is visible still rests on m_bTeacherTile.
void PlayerItem::UpdateLikeCnt()
{
    if (const DataManager* dataManager = Nexus::GetDataManager())
        m_pLikeCount->setText(QString::number(dataManager->m_dwLikeCount));
    UpdateLikeUI();
}

void PlayerItem::UpdateVideoBtn()
{
    const Player* player = TilesPlayer();
    // Without a Player pane the video counts as shown. The icon tells the present state, the tool
    // tip what a click will do.
    const bool shown = !player || player->GetAgoraVideoStatusById(m_dwUid);
    const QString scale = ScaleLabel();
    if (shown) {
        m_pVideoButton->setToolTip(QStringLiteral("关闭该视频"));
        m_pVideoButton->setStyleSheet(VideoButtonStyle(scale, QStringLiteral("video_open")));
        m_pVideoArea->setStyleSheet(kVideoAreaStyle);
        return;
    }
    m_pVideoButton->setToolTip(QStringLiteral("恢复该视频"));
    m_pVideoButton->setStyleSheet(VideoButtonStyle(scale, QStringLiteral("video_close")));
    m_pVideoArea->setStyleSheet(kHiddenVideoAreaStyle);
    // Only this branch changes the tile's visibility; when the video is shown again, the caller
    // has to show the tile.
    hide();
}

// The tile closes on the way: after the click's own handling.
void PlayerItem::OnDisableVideoClicked()
{
    Player* player = TilesPlayer();
    if (!player)
        return;
    // The queued call carries the number, not the tile, which may be gone by then. With the player
    // as context, Qt drops the call if the player is destroyed first.
    const int uid = m_dwUid;
    QMetaObject::invokeMethod(
        player, [player, uid] { player->OnCamaraHide(uid); }, Qt::QueuedConnection);
}

void PlayerItem::updateMacPlayerView()
{
    if (m_bFullScreen && m_pHost) {
        resize(m_pHost->size());
        // Full screen uses the whole width: a host of 1920 by 1080 gives an area of 1920 by 1051.
        m_pVideoArea->setFixedSize(width(), height() - kFullAreaMarginH);
    }
    if (!m_pNativeView)
        return;
    // rect(), not geometry(): the view is the area's child, so its coordinates start at the area's
    // own corner.
    m_pNativeView->setGeometry(m_pVideoArea->rect());
    m_pNativeView->show();
}

void PlayerItem::StyleFullScreenButton(bool fullScreen)
{
    // The name becomes part of two file names, such as fullscree.png and fullscree_hover.png, so
    // it must change together with the images.
    const QString name = fullScreen ? QStringLiteral("restore") : QStringLiteral("fullscree");
    m_pFullScreenButton->setStyleSheet(
        TileButtonStyle(QStringLiteral(":/resource/qtAvPlayer/x1/%1.png").arg(name),
            QStringLiteral(":/resource/qtAvPlayer/x1/%1_hover.png").arg(name)));
    m_pFullScreenButton->setToolTip(
        fullScreen ? QStringLiteral("还原该视频") : QStringLiteral("放大该视频"));
}

void PlayerItem::playFullScreen()
{
    // This is a toggle, shared by the button, the delayed request, Escape and the window's
    // closing. The old state is kept because both calls below change the flag.
    const bool leaving = m_bFullScreen;
    if (leaving)
        LeaveFullScreen();
    else
        EnterFullScreen();
    show();
    // The pane may have changed meanwhile (other tiles, its size): back
    // from full screen, the tiles are placed again, this one among them.
    Player* player = TilesPlayer();
    if (leaving && player)
        emit player->PlayerSizeAdjust();
}

// One host per tile, made at the first full screen and hidden between.
void PlayerItem::EnterFullScreen()
{
    // Taken anew at each entry, since the tile may have been given another parent since it was
    // made. Parent and position must be read before setParent() below.
    m_pHomeParent = parentWidget();
    if (m_pHomeParent)
        m_normalPos = pos();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        qDebug() << "screenRect" << screen->size().width() << screen->size().height();
    if (!m_pHost) {
        // Made without a parent, so it is a window of its own and the tile's destructor has to
        // delete it.
        m_pHost = new QWidgetFullSrcExt1;
        m_pHost->setWindowTitle(QString());
        m_pHost->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Connected only when the host is made: a second connection would toggle twice on one
        // Escape and end where it began.
        connect(m_pHost, &QWidgetFullSrcExt1::pressEsc, this, &PlayerItem::playFullScreen);
        connect(m_pHost, &QWidgetFullSrcExt1::closePressed, this, &PlayerItem::OnClosePressed);
        connect(m_pHost, &QWidgetFullSrcExt1::sizeChanged, this, &PlayerItem::OnSizeChanged);
    }
    // Full screen, not maximised: the window's Escape leaves only the
    // full-screen state, so a maximised window could not be left by it.
    m_pHost->showFullScreen();
    // Saved before the tile is fitted to the host, as LeaveFullScreen() restores this size.
    m_normalSize = size();
    setParent(m_pHost);
    move(0, 0);
    // Set before OnSizeChanged(), which returns at once without it; size signals during
    // showFullScreen() are ignored for the same reason.
    m_bFullScreen = true;
    OnSizeChanged();
    StyleFullScreenButton(true);
}

void PlayerItem::LeaveFullScreen()
{
    // Cleared first, so that updateMacPlayerView() at the end fits the view to the restored area
    // and not to the host.
    m_bFullScreen = false;
    if (m_pHost)
        m_pHost->hide();
    // setParent() also hides the tile, which is why playFullScreen() shows it afterwards.
    setParent(m_pHomeParent);
    resize(m_normalSize);
    m_pVideoArea->setFixedSize(width() - kAreaMarginW, height() - kAreaMarginH);
    move(m_normalPos);
    StyleFullScreenButton(false);
    updateMacPlayerView();
}

// Leaves full screen without the show() and the new placement that playFullScreen() adds: the tile
// is back with its home parent but hidden until the caller shows it.
void PlayerItem::LeaveHost()
{
    if (m_bFullScreen)
        LeaveFullScreen();
}

void PlayerItem::OnClosePressed()
{
    // Without this check, a close arriving outside full screen would make the toggle enter it.
    if (m_bFullScreen)
        playFullScreen();
}

void PlayerItem::OnSizeChanged()
{
    if (!m_bFullScreen || !m_pHost)
        return;
    m_pHost->SetToldSize(m_pHost->size());
    updateMacPlayerView();
}
