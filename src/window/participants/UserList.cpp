#include "window/participants/UserList.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "data/DataManager.h"
#include "widgets/PixmapPaint.h"
#include "widgets/ThinScrollBar.h"
#include "window/participants/ParticipantListStyle.h"
#include "window/participants/ParticipantRowDelegate.h"
#include "window/participants/UserItem.h"
#include "window/participants/UserNavigation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>

namespace {

constexpr int kFirstRole = RoleTeacher;
constexpr int kLastRole = RoleListener;
constexpr int kItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
constexpr int kNavHeight = 30;
constexpr int kRingFrameMs = 16;
constexpr int kUidRole = Qt::UserRole; // a participant row's user id

QTreeWidgetItem* NewTreeItem(const QSize& hint, int uid = 0)
{
    auto* item = new QTreeWidgetItem(0);
    item->setFlags(Qt::ItemFlags(kItemFlags));
    item->setSizeHint(0, hint);
    if (uid)
        item->setData(0, kUidRole, uid);
    return item;
}

} // namespace

UserList::UserList(QWidget* parent)
    : QTreeWidget(parent)
    , m_pRowStock(new QWidget(viewport()))
{
    InitStyle();
    m_pRowStock->hide();
    // Presses a row leaves go no further: the list handed them to it.
    m_pRowStock->setAttribute(Qt::WA_NoMousePropagation);
    setItemDelegate(new ParticipantRowDelegate(this));
    m_ringFrames.setInterval(kRingFrameMs);
    connect(&m_ringFrames, &QTimer::timeout, this, &UserList::RepaintSpeakingRows);
    connect(this, &UserList::UserLogin, this, &UserList::OnUserLogin);
    connect(this, &UserList::UserLogout, this, &UserList::OnUserLogout);
    connect(this, &UserList::AuthStateChanged, this, &UserList::OnAuthStateChanged);
    connect(this, &UserList::DeviceInfoUpdate, this, &UserList::OnDeviceInfoUpdate);
    connect(this, &UserList::UserStateChanged, this, &UserList::OnUserStateChanged);
    installEventFilter(this);
}

void UserList::InitStyle()
{
    setFocusPolicy(Qt::NoFocus);
    setColumnCount(1);
    setHeaderHidden(true);
    setFrameStyle(QFrame::Box);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* style = new ParticipantListStyle;
    style->setParent(this);
    setStyle(style);
    QPalette colours = palette();
    for (const QPalette::ColorRole role : { QPalette::Base, QPalette::Button, QPalette::Window })
        colours.setColor(role, ParticipantListStyle::kBackground);
    setPalette(colours);
    viewport()->setAttribute(Qt::WA_Hover);
    verticalScrollBar()->setStyleSheet(ThinScrollBarStyle(false));
}

int UserList::OwnUid()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager ? int(dataManager->m_dwUserId) : 0;
}

bool UserList::OwnRoleIsTeaching()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    return dataManager && dataManager->m_dwUserRole == RoleTeacher;
}

QSize UserList::GetSize4UserItem() const
{
    return QSize(width() - 1, m_dwDisplayMode == 2 ? 60 : 75);
}

QSize UserList::GetSize4UserNav() const
{
    return QSize(width() - 1, kNavHeight);
}

bool UserList::IsGroupCollapsed(int role) const
{
    const UserNavigation* header = m_mapNavigations.value(role);
    return header && header->IsCollapsed();
}

int UserList::GetUserNavIndexByRole(int role) const
{
    int index = 0;
    for (int r = kFirstRole; r < role; ++r) {
        if (m_mapNavigations.contains(r))
            index += m_mapUserItems.value(r).size() + 1;
    }
    return index;
}

// The own row goes right under its header, every other one last in its group.
int UserList::GetUserItemIndexByRole(int role, bool isSelf) const
{
    int index = 0;
    for (int r = kFirstRole; r <= role; ++r) {
        if (!m_mapNavigations.contains(r))
            continue;
        index += 1;
        if (!(r == role && isSelf))
            index += m_mapUserItems.value(r).size();
    }
    return index;
}

void UserList::OnUserLogin(const UserInfoPtr& user)
{
    if (!user) {
        qDebug() << "===> into UserList::OnUserLogin, and data is null ?";
        return;
    }
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !dataManager->GetUserInfo(user->m_dwUid)) {
        qDebug() << "into UserList::GetUserListById, and user info is null ?,id:" << user->m_dwUid;
        return;
    }
    if (m_rowsByUid.contains(user->m_dwUid)) {
        qDebug() << "into UserList::OnUserLogin, has exist in userlist";
        return;
    }
    const int role = user->m_dwRole;
    if (role < kFirstRole || role > kLastRole) {
        qDebug() << "UserList::OnUserLogin, role is invalid,_role:" << role;
        return;
    }
    UserNavigation* header = CreateNavIfNotExsit(role);
    UserItem* row = CreateUserItemByInfo(*user);
    const bool isSelf = user->m_dwUid == OwnUid();
    InsertRow(row, role, isSelf, header->IsCollapsed());
    QList<UserItem*>& rows = m_mapUserItems[role];
    if (isSelf)
        rows.prepend(row);
    else
        rows.append(row);
    m_rowsByUid.insert(user->m_dwUid, row);
    m_roleByUid.insert(user->m_dwUid, role);
    header->OnNumChanged(role, rows.size());
    UpdateItem4Mac();
    if (m_avatarsOnDisk.contains(user->m_dwUid))
        OnDownloadFinished(QString::number(user->m_dwUid));
}

UserNavigation* UserList::CreateNavIfNotExsit(int role)
{
    if (UserNavigation* header = m_mapNavigations.value(role))
        return header;
    auto* header = new UserNavigation(role, this);
    header->resize(width(), kNavHeight);
    header->UpdateUI();
    QTreeWidgetItem* item = NewTreeItem(GetSize4UserNav());
    header->SetTreeItem(item);
    const int index = GetUserNavIndexByRole(role);
    m_mapNavigations.insert(role, header);
    InsertItem(index, item);
    setItemWidget(item, 0, header);
    SetUpHeader(header);
    connect(header, &UserNavigation::Toggled, this, &UserList::GroupToggled);
    return header;
}

void UserList::SetUpHeader(UserNavigation* header)
{
    header->resize(width(), kNavHeight);
    header->TreeItem()->setSizeHint(0, GetSize4UserNav());
    header->UpdateUI();
}

// A row is made in the viewport, where it is drawn: one made elsewhere
// and moved there would have its style and every child's worked out anew.
UserItem* UserList::CreateUserItemByInfo(const UserInfo& user)
{
    auto* row = new UserItem(m_pRowStock);
    if (user.m_dwUid == OwnUid() || OwnRoleIsTeaching())
        row->OnUserStateChanged(user.m_dwUserStatus);
    row->hide();
    row->SetUser(user);
    connect(row, &UserItem::PermissionMenuRequested, this, &UserList::ShowUsrPermWidget);
    connect(row, &UserItem::LookChanged, this, [this, row] { OnRowLookChanged(row); });
    return row;
}

void UserList::InsertRow(UserItem* row, int role, bool isSelf, bool collapsed)
{
    const QSize size = GetSize4UserItem();
    row->resize(size);
    if (!collapsed)
        row->UpdateUI(m_dwDisplayMode);
    QTreeWidgetItem* item = NewTreeItem(size, row->Uid());
    row->SetTreeItem(item);
    InsertItem(GetUserItemIndexByRole(role, isSelf), item);
    if (collapsed) {
        item->setHidden(true);
        m_rolesWithHiddenRows.insert(role);
        return;
    }
    if (row->Uid() == OwnUid() || OwnRoleIsTeaching()) {
        if (const UserInfoPtr user = Nexus::GetDataManager()->GetUserInfo(row->Uid()))
            row->OnUserStateChanged(user->m_dwUserStatus);
    }
    if (const UserInfoPtr user = Nexus::GetDataManager()->GetUserInfo(row->Uid()))
        row->OnAuthStateChanged(user->m_dwPermission, user->m_dwActionStatus, true);
}

// Only the groups that hid rows are looked through: showing each row of
// the list again at every entry made building the list quadratic.
void UserList::UpdateItem4Mac()
{
    for (auto it = m_rolesWithHiddenRows.begin(); it != m_rolesWithHiddenRows.end();) {
        if (IsGroupCollapsed(*it)) {
            ++it;
            continue;
        }
        for (UserItem* row : m_mapUserItems.value(*it))
            row->TreeItem()->setHidden(false);
        it = m_rolesWithHiddenRows.erase(it);
    }
}

void UserList::OnUserLogout(const UserInfoPtr& user)
{
    if (!user) {
        qDebug() << "into UserList::OnUserLogout, and data is null ?";
        return;
    }
    UserItem* row = m_rowsByUid.value(user->m_dwUid);
    if (!row)
        return;
    RemoveRow(row, m_roleByUid.value(user->m_dwUid));
    UpdateItem4Mac();
}

void UserList::RemoveRow(UserItem* row, int role)
{
    m_rowsByUid.remove(row->Uid());
    m_roleByUid.remove(row->Uid());
    QList<UserItem*>& rows = m_mapUserItems[role];
    rows.removeOne(row);
    TakeItem(row->TreeItem());
    DropRow(row);
    UserNavigation* header = m_mapNavigations.value(role);
    if (!header)
        return;
    if (rows.isEmpty()) {
        m_mapNavigations.remove(role);
        TakeItem(header->TreeItem());
    } else {
        header->OnNumChanged(role, rows.size());
    }
}

void UserList::OnAuthStateChanged(const UserInfoPtr& user)
{
    if (!user)
        return;
    if (UserItem* row = m_rowsByUid.value(user->m_dwUid))
        row->OnAuthStateChanged(user->m_dwPermission, user->m_dwActionStatus,
            !IsGroupCollapsed(m_roleByUid.value(user->m_dwUid)));
}

void UserList::OnUserStateChanged(int uid, int state)
{
    if (UserItem* row = m_rowsByUid.value(uid))
        row->OnUserStateChanged(state);
}

void UserList::OnDeviceInfoUpdate(const UserInfoPtr& user)
{
    if (!user)
        return;
    if (UserItem* row = m_rowsByUid.value(user->m_dwUid))
        row->OnDeviceInfoUpdate(user);
}

// A row made later takes the avatar too: one already on disk is reported
// at once, often before the participant's row is made, and a participant
// who leaves and comes back gets a new row but no new download.
void UserList::OnDownloadFinished(const QString& id)
{
    m_avatarsOnDisk.insert(id.toInt());
    UserItem* row = m_rowsByUid.value(id.toInt());
    if (!row) {
        qDebug() << "into UserList::OnDownloadFinished, find GetUserListById err and id:" << id;
        return;
    }
    if (PicIntegrityCheck(row->HeadPath(), id))
        row->OnDownloadFinished();
}

// An unreadable avatar file is fetched again, up to the download's retry
// limit; meanwhile the row keeps the picture it has.
bool UserList::PicIntegrityCheck(const QString& headPath, const QString& id) const
{
    if (PixmapPaint::IsReadable(headPath))
        return true;
    qDebug() << "into UserList::PicIntegrityCheck, and pixmap is null, and will make retry "
                "download, and head path:"
             << headPath;
    if (DownldManager* downloads = Nexus::GetDownldManager())
        emit downloads->retryDownload(DownloadTypeUserAvatar, id);
    return false;
}

// Size hints set while a layout is pending cost nothing each: set with the
// layout done, each one would look for its row's place from the top.
void UserList::RefreshUI()
{
    const QSize rowSize = GetSize4UserItem();
    scheduleDelayedItemsLayout();
    for (int role = kFirstRole; role <= kLastRole; ++role) {
        UserNavigation* header = m_mapNavigations.value(role);
        if (!header || !header->TreeItem())
            continue;
        SetUpHeader(header);
        for (UserItem* row : m_mapUserItems.value(role)) {
            if (!row->TreeItem())
                continue;
            if (header->IsCollapsed()) {
                row->TreeItem()->setHidden(true);
                m_rolesWithHiddenRows.insert(role);
                continue;
            }
            if (row->TreeItem()->sizeHint(0) != rowSize)
                row->TreeItem()->setSizeHint(0, rowSize);
            if (row->TreeItem()->isHidden())
                row->TreeItem()->setHidden(false);
            row->resize(rowSize);
            row->UpdateUI(m_dwDisplayMode);
        }
    }
}

void UserList::OnCleanUp()
{
    for (UserItem* row : qAsConst(m_rowsByUid))
        DropRow(row);
    for (QList<UserItem*>& rows : m_mapUserItems)
        rows.clear();
    m_mapNavigations.clear();
    m_rowsByUid.clear();
    m_roleByUid.clear();
    m_avatarsOnDisk.clear();
    m_rolesWithHiddenRows.clear();
    clear();
}

// The scroll bar shows only while the pointer is over the list.
bool UserList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Enter && verticalScrollBar()->isHidden())
        verticalScrollBar()->show();
    else if (watched == this && event->type() == QEvent::Leave && !verticalScrollBar()->isHidden())
        verticalScrollBar()->hide();
    return QTreeWidget::eventFilter(watched, event);
}

UserItem* UserList::RowAt(const QModelIndex& index) const
{
    const int uid = index.data(kUidRole).toInt();
    return uid ? m_rowsByUid.value(uid) : nullptr;
}

QWidget* UserList::WidgetOf(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    if (QWidget* header = itemWidget(item, 0))
        return header;
    const int uid = item->data(0, kUidRole).toInt();
    return uid ? m_rowsByUid.value(uid) : nullptr;
}

void UserList::PlaceRow(UserItem* row, const QPoint& cellTopLeft)
{
    row->move(cellTopLeft - m_pRowStock->pos());
}

// A row is gone at once from the list's books; its widget goes once the
// event it may be handling is done, as the tree's own item widgets did.
void UserList::DropRow(UserItem* row)
{
    m_speakingRows.remove(row);
    row->disconnect(this);
    row->deleteLater();
}

void UserList::OnRowLookChanged(UserItem* row)
{
    if (row->IsSpeakingShown())
        m_speakingRows.insert(row);
    else
        m_speakingRows.remove(row);
    if (m_speakingRows.isEmpty())
        m_ringFrames.stop();
    else if (!m_ringFrames.isActive())
        m_ringFrames.start();
    RepaintRow(row);
}

// Where the row was last drawn: a row moved since (a layout, a scroll that
// was not a plain shift of the picture) is drawn again anyway.
void UserList::RepaintRow(UserItem* row)
{
    const QRect cell(row->mapTo(viewport(), QPoint()), row->size());
    if (cell.intersects(viewport()->rect()))
        viewport()->update(cell);
}

// A ring turns on its own clock, which does not reach a row that is only
// drawn: the list draws the speaking rows on screen at the ring's pace. A
// row off screen (or never drawn) still stands where it last was: only a
// row still drawn there is drawn again.
void UserList::RepaintSpeakingRows()
{
    for (UserItem* row : qAsConst(m_speakingRows)) {
        const QPoint middle = row->mapTo(viewport(), row->rect().center());
        if (viewport()->rect().contains(middle) && RowAt(indexAt(middle)) == row)
            RepaintRow(row);
    }
}

UserItem* UserList::RowUnder(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    UserItem* row = item ? RowAt(indexFromItem(item)) : nullptr;
    if (row)
        PlaceRow(row, visualItemRect(item).topLeft());
    return row;
}

// The innermost widget of the drawn row at a viewport point, as the window
// would find it if the row were on screen.
QWidget* UserList::WidgetUnder(const QPoint& pos)
{
    UserItem* row = RowUnder(pos);
    if (!row)
        return nullptr;
    QWidget* child = row->childAt(row->mapFrom(viewport(), pos));
    return child ? child : row;
}

bool UserList::ForwardMouse(QMouseEvent* event)
{
    QWidget* target = WidgetUnder(event->pos());
    if (!target)
        return false;
    QMouseEvent handed(event->type(), target->mapFrom(viewport(), event->pos()),
        event->windowPos(), event->screenPos(), event->button(), event->buttons(),
        event->modifiers(), event->source());
    QCoreApplication::sendEvent(target, &handed);
    return true;
}

// The tooltip of the innermost widget under the pointer that has one.
bool UserList::ShowRowToolTip(QHelpEvent* event)
{
    QWidget* widget = WidgetUnder(event->pos());
    if (!widget)
        return false;
    while (widget->toolTip().isEmpty() && widget->parentWidget() != m_pRowStock)
        widget = widget->parentWidget();
    if (widget->toolTip().isEmpty()) {
        QToolTip::hideText();
    } else {
        const QRect area(widget->mapTo(viewport(), QPoint()), widget->size());
        QToolTip::showText(event->globalPos(), widget->toolTip(), viewport(), area);
    }
    return true;
}

// Leave for the widgets the pointer left, innermost first, then Enter for
// those it entered, outermost first.
void UserList::FollowPointer(const QPoint& pos)
{
    QList<QPointer<QWidget>> now;
    for (QWidget* widget = viewport()->rect().contains(pos) ? WidgetUnder(pos) : nullptr;
         widget && widget != m_pRowStock; widget = widget->parentWidget())
        now.prepend(widget);
    for (int i = m_hovered.size() - 1; i >= 0; --i) {
        if (m_hovered.at(i) && !now.contains(m_hovered.at(i))) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(m_hovered.at(i), &leave);
        }
    }
    for (const QPointer<QWidget>& widget : qAsConst(now)) {
        if (widget && !m_hovered.contains(widget)) {
            const QPoint local = widget->mapFrom(viewport(), pos);
            QEnterEvent enter(local, viewport()->mapTo(window(), pos), viewport()->mapToGlobal(pos));
            QCoreApplication::sendEvent(widget, &enter);
        }
    }
    m_hovered = now;
}

bool UserList::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (ForwardMouse(static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::ToolTip:
        if (ShowRowToolTip(static_cast<QHelpEvent*>(event)))
            return true;
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        FollowPointer(static_cast<QHoverEvent*>(event)->pos());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        FollowPointer(QPoint(-1, -1));
        break;
    default:
        break;
    }
    return QTreeWidget::viewportEvent(event);
}

// The tree lays itself out after an insertion or a removal; placing the
// headers at each one made it lay out the whole list at every row.
void UserList::InsertItem(int index, QTreeWidgetItem* item)
{
    const QScopedValueRollback<bool> defer(m_bDeferHeaders, true);
    insertTopLevelItem(index, item);
}

void UserList::TakeItem(QTreeWidgetItem* item)
{
    const QScopedValueRollback<bool> defer(m_bDeferHeaders, true);
    delete takeTopLevelItem(indexOfTopLevelItem(item));
}

void UserList::updateEditorGeometries()
{
    if (!m_bDeferHeaders)
        QTreeWidget::updateEditorGeometries();
}
