// The video side of the Player: one tile per participant whose camera is
// on, the binding of the engine's video to each tile, the user's hiding and
// showing of a participant's video, the frame watchdog, and the layout of
// the window areas and of the tiles for the number of visible tiles.

#include "media/Player.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "media/PaneCall.h"
#include "media/PlayerItem.h"
#include "media/RightMiddleArea.h"
#include "media/VideoView.h"
#include "platform/RtcEngineProxy.h"
#include "widgets/FormPlacement.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"

#include <QDebug>

namespace {

constexpr int kWatchdogMs = 1000;
// A tile whose frames stopped this long ago is hidden; one whose frames
// are this fresh is shown again.
constexpr qint64 kStalledSec = 11;
constexpr qint64 kFreshSec = 1;
constexpr int kStripMargin = 8;
constexpr int kStripGap = 4;

// Which areas are laid out again when the visible tiles go from `last` to
// `now`: the column and board widths change between none and some, the
// strip across the top comes or goes at three.
struct Relayout
{
    bool strip = false;
    bool right = false;
    bool middle = false;
    bool toolBar = false;
};

Relayout RelayoutFor(int last, int now)
{
    const bool wasMany = last >= 3;
    const bool isMany = now >= 3;
    if (wasMany && isMany)
        return {};
    // The tool bar spans the window between the left and the right column,
    // and the right column narrows as the tiles move to the strip (widens
    // as they come back): laid out as it was, the bar would stop short of it
    // or reach over the chat.
    if (wasMany != isMany)
        return { true, true, true, true };
    if (last == 0 || now == 0)
        return { false, true, true, true };
    return { false, true, false, false };
}

} // namespace

void Player::OnCameraStatusChanged(const UserInfoPtr& user, bool isScreenShare)
{
    if (Nexus::GetDataPrepPhase() != DataPrepReady) {
        qDebug() << "into Player::OnCameraStatusChanged,has out of class";
        return;
    }
    if (!user)
        return;
    const int uid = user->m_dwUid;
    qDebug() << "into Player::OnCameraStatusChanged, uid:" << uid;
    if (!(user->m_dwActionStatus & ActionCameraOn)) {
        PlayerItem* tile = m_vWidgetMap.value(uid);
        if (!tile)
            return;
        if (uid == OwnUid()) {
            OwnCameraOff();
        } else if (tile->IsFullScreen()) {
            tile->LeaveHost();
            qDebug() << "[DEBUG] OnCameraStatusClosed will change fullscreen to normal";
        }
        RemoveTile(uid);
        return;
    }
    if (!m_watchdog.isActive())
        m_watchdog.start(kWatchdogMs);
    if (PlayerItem* tile = m_vWidgetMap.value(uid)) {
        qDebug() << "into Player: OnCameraStatusChanged, m_vWidgetMap has alrady has this widget";
        // A share started or ended while the camera stays on.
        if (tile->NativeView())
            tile->NativeView()->SetShowWhole(isScreenShare);
        return;
    }
    OpenTile(user, isScreenShare);
}

void Player::OpenTile(const UserInfoPtr& user, bool isScreenShare)
{
    const int uid = user->m_dwUid;
    auto* tile = new PlayerItem(this, uid);
    tile->SetName(user->m_strUserName);
    m_vWidgetMap.insert(uid, tile);
    if (uid != OwnUid())
        tile->SetPendingFullScreen(isScreenShare);
    else
        Proxy().EnableLocalVideo(true);
    // Bound once the current event is handled; a tile closed before then
    // takes the binding with it, and is never counted.
    QMetaObject::invokeMethod(
        tile, [this, tile, isScreenShare] { BindVideo(tile, isScreenShare); },
        Qt::QueuedConnection);
}

void Player::BindVideo(PlayerItem* tile, bool isScreenShare)
{
    // The sharer's own view shows the shared window as the others see it.
    auto* view = new VideoView(tile->VideoArea());
    view->SetShowWhole(isScreenShare);
    tile->SetNativeView(view);
    if (tile->Uid() == OwnUid())
        Proxy().RenderLocalVideo(tile->Uid(), view->Sink());
    else
        Proxy().RenderRemoteVideo(tile->Uid(), view->Sink());
    tile->updateMacPlayerView();
    tile->show();
    SetShownTiles(m_dwCurStreamPlayerNum + 1);
}

// The tile goes; a tile that was shown leaves the count.
void Player::RemoveTile(int uid)
{
    PlayerItem* tile = m_vWidgetMap.take(uid);
    if (!tile)
        return;
    const bool counted = tile->NativeView() && !tile->isHidden();
    tile->hide();
    Proxy().LastFrames().Erase(uid);
    delete tile;
    if (counted)
        SetShownTiles(m_dwCurStreamPlayerNum - 1);
}

void Player::SetShownTiles(int count)
{
    if (count == m_dwCurStreamPlayerNum)
        return;
    m_dwCurStreamPlayerNum = count;
    emit StreamPlayerNumChanged();
}

void Player::OnCamaraHide(int uid)
{
    bool mute = true;
    const auto shown = m_mapVideoShown.find(uid);
    if (shown == m_mapVideoShown.end()) {
        m_mapVideoShown.insert(uid, false);
    } else {
        mute = *shown;
        qDebug() << "into OnCamaraHide, and uid:" << uid
                 << ",and status:" << (mute ? "true" : "false");
        *shown = !mute;
    }
    Proxy().MuteRemoteVideoStream(uid, mute);
    OnCameraStatusClosed(uid);
    if (mute)
        return;
    // Shown again: the participant's camera is still on, so the tile is
    // back at once instead of at its next switching on.
    const DataManager* dataManager = Nexus::GetDataManager();
    const UserInfoPtr user
        = dataManager ? dataManager->GetUserInfoByUid(QString::number(uid)) : UserInfoPtr();
    if (user && (user->m_dwActionStatus & ActionCameraOn))
        OnCameraStatusChanged(user, user->m_bScreenShareStatus);
}

void Player::OnCameraStatusClosed(int uid)
{
    if (!Nexus::GetDataManager() || !m_vWidgetMap.contains(uid))
        return;
    if (uid == OwnUid())
        OwnCameraOff();
    RemoveTile(uid);
    qDebug() << "into OnCameraStatusClosed, and uid:" << uid;
}

bool Player::GetAgoraVideoStatusById(int uid) const
{
    const bool result = m_mapVideoShown.value(uid, true);
    qDebug() << "into GetAgoraVideoStatusById,uid:" << uid
             << ",result:" << (result ? "true" : "false");
    return result;
}

// Tiles the user hid or showed again, and the own tile, are left alone;
// so is a tile that has had no frame yet.
void Player::OnAgoraObserverCalc()
{
    if (!Nexus::GetDataManager())
        return;
    LastFrameMap& lastFrames = Proxy().LastFrames();
    const qint64 now = lastFrames.Now();
    const int own = OwnUid();
    for (auto it = m_vWidgetMap.cbegin(); it != m_vWidgetMap.cend(); ++it) {
        PlayerItem* tile = it.value();
        if (it.key() == own || m_mapVideoShown.contains(it.key()) || !tile->NativeView())
            continue;
        const std::optional<qint64> last = lastFrames.LastFrame(it.key());
        if (!last)
            continue;
        if (!tile->isHidden() && now - *last >= kStalledSec)
            tile->hide();
        else if (tile->isHidden() && now - *last <= kFreshSec)
            tile->ShowItem();
    }
    SetShownTiles(CountShownTiles());
}

void Player::ShowTile(int uid)
{
    if (PlayerItem* tile = m_vWidgetMap.value(uid))
        tile->ShowItem();
}

void Player::HideTile(int uid)
{
    if (PlayerItem* tile = m_vWidgetMap.value(uid))
        tile->hide();
}

bool Player::MuteRemoteVideo(int uid, bool mute)
{
    return Proxy().MuteRemoteVideoStream(uid, mute);
}

int Player::CountShownTiles() const
{
    int count = 0;
    for (const PlayerItem* tile : m_vWidgetMap) {
        if (tile->NativeView() && !tile->isHidden())
            ++count;
    }
    return count;
}

void Player::UpdateLayout()
{
    const int tiles = m_dwCurStreamPlayerNum;
    const Relayout relayout = RelayoutFor(std::exchange(m_dwLastLayoutTiles, tiles), tiles);
    if (QWidget* mainWindow = Nexus::GetMainWindow()) {
        auto* strip = qobject_cast<RightMiddleArea*>(Nexus::GetPane(Nexus::Pane::RightMiddleArea));
        auto* right = qobject_cast<RightArea*>(Nexus::GetPane(Nexus::Pane::RightArea));
        auto* middle = qobject_cast<MiddleArea*>(Nexus::GetPane(Nexus::Pane::MiddleArea));
        if (relayout.strip && strip)
            strip->SetupLayout(mainWindow);
        if (relayout.right && right)
            right->SetupLayout(mainWindow);
        if (relayout.middle && middle)
            middle->SetupLayout(mainWindow);
        if (relayout.toolBar)
            CallPaneMember(Nexus::Pane::MenuBar, "SetupLayout", Q_ARG(QWidget*, mainWindow));
    }
    OnPlayerSizeAdjust();
    if (tiles == 0)
        emit ShowTeacherInfo();
    else if (!m_teacherInfo.isHidden())
        emit HideTeacherInfo();
}

void Player::OnPlayerSizeAdjust()
{
    const int tiles = m_dwCurStreamPlayerNum;
    if (tiles == 1) {
        for (PlayerItem* tile : qAsConst(m_vWidgetMap)) {
            if (tile->isHidden() || !tile->NativeView())
                continue;
            if (!tile->IsFullScreen()) {
                AdoptChild(tile, this);
                tile->setGeometry(0, 0, width(), height());
                tile->ShowItem();
            }
            return;
        }
    } else if (tiles == 2) {
        PlaceTiles(this, QSize(width(), height() / 2), false);
    } else if (tiles >= 3) {
        if (auto* strip = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::RightMiddleArea))) {
            const int height = strip->height();
            PlaceTiles(strip, QSize(int(height / 0.75), height), true);
        }
    }
}

// The teaching side's tiles first, then the others'; a tile whose
// participant is not (or no longer) listed keeps its place. A tile in full
// screen stays in its window, its place in the pane kept free for its
// return.
void Player::PlaceTiles(QWidget* host, const QSize& size, bool strip)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager)
        return;
    int offset = 0;
    for (const bool teaching : { true, false }) {
        for (auto it = m_vWidgetMap.cbegin(); it != m_vWidgetMap.cend(); ++it) {
            PlayerItem* tile = it.value();
            if (tile->isHidden() || !tile->NativeView())
                continue;
            const UserInfoPtr user = dataManager->GetUserInfoByUid(QString::number(it.key()));
            if (!user || (user->m_dwRole == RoleTeacher) != teaching
                || (!teaching && user->m_dwRole < RoleStudent))
                continue;
            const QRect place = strip
                ? QRect(offset + kStripMargin, kStripMargin, size.width(), size.height())
                : QRect(QPoint(0, offset), size);
            offset += strip ? size.width() + kStripGap : size.height();
            if (tile->IsFullScreen())
                continue;
            AdoptChild(tile, host);
            tile->setGeometry(place);
            tile->ShowItem();
        }
    }
}
