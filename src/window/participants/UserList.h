#pragma once

#include "core/UserInfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

class QHelpEvent;
class QMouseEvent;
class UserItem;
class UserNavigation;

// The participant list of the left column: one foldable group per role
// (teaching side, students, auditors, listeners), each a header with the
// member count and one row per participant present. It follows the lesson
// data as the data layer reports it; a change of one participant touches
// only that participant's row. The headers are widgets in the tree; the
// participant rows are drawn (ParticipantRowDelegate), so a list of
// thousands costs what the rows on screen cost.
class UserList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit UserList(QWidget* parent = nullptr);

    // The left column's display mode (ClassroomGeometry::DisplayMode), read
    // when rows are rendered.
    void SetDisplayMode(int mode) { m_dwDisplayMode = mode; }
    int DisplayMode() const { return m_dwDisplayMode; }
    UserNavigation* GetNavigationByRole(int role) const { return m_mapNavigations.value(role); }
    QList<UserItem*> GetUserListByRole(int role) const { return m_mapUserItems.value(role); }
    UserItem* Row(int uid) const { return m_rowsByUid.value(uid); }
    // The participant row drawn in a cell, or null (a header's cell).
    UserItem* RowAt(const QModelIndex& index) const;
    // What a tree item shows: its header or its participant row.
    QWidget* WidgetOf(QTreeWidgetItem* item) const;
    // Puts a drawn row where its cell is (viewport coordinates), so that
    // what it places on screen (its menu, the popup) lands there.
    void PlaceRow(UserItem* row, const QPoint& cellTopLeft);
    // Re-sizes and re-renders every row for the column's width and mode.
    void RefreshUI();

signals:
    void UserLogin(const UserInfoPtr& user);
    void UserLogout(const UserInfoPtr& user);
    void AuthStateChanged(const UserInfoPtr& user);
    void DeviceInfoUpdate(const UserInfoPtr& user);
    void UserStateChanged(int uid, int state);
    // A folded or unfolded group needs the column laid out again.
    void GroupToggled();
    // A row asks for the rights popup.
    void ShowUsrPermWidget(const UserInfoPtr& user, UserItem* row);

public slots:
    void OnUserLogin(const UserInfoPtr& user);
    void OnUserLogout(const UserInfoPtr& user);
    void OnAuthStateChanged(const UserInfoPtr& user);
    void OnDeviceInfoUpdate(const UserInfoPtr& user);
    void OnUserStateChanged(int uid, int state);
    // A participant's avatar file (key: the user id) has arrived.
    void OnDownloadFinished(const QString& id);
    void OnCleanUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateEditorGeometries() override;

private:
    QSize GetSize4UserItem() const;
    QSize GetSize4UserNav() const;
    int GetUserNavIndexByRole(int role) const;
    int GetUserItemIndexByRole(int role, bool isSelf) const;
    UserNavigation* CreateNavIfNotExsit(int role);
    UserItem* CreateUserItemByInfo(const UserInfo& user);
    void InsertRow(UserItem* row, int role, bool isSelf, bool collapsed);
    void InsertItem(int index, QTreeWidgetItem* item);
    void TakeItem(QTreeWidgetItem* item);
    void RemoveRow(UserItem* row, int role);
    void SetUpHeader(UserNavigation* header);
    void UpdateItem4Mac();
    bool IsGroupCollapsed(int role) const;
    bool PicIntegrityCheck(const QString& headPath, const QString& id) const;
    static int OwnUid();
    static bool OwnRoleIsTeaching();
    void InitStyle();
    void OnRowLookChanged(UserItem* row);
    void RepaintRow(UserItem* row);
    void RepaintSpeakingRows();
    UserItem* RowUnder(const QPoint& pos);
    QWidget* WidgetUnder(const QPoint& pos);
    bool ForwardMouse(QMouseEvent* event);
    bool ShowRowToolTip(QHelpEvent* event);
    void FollowPointer(const QPoint& pos);
    void DropRow(UserItem* row);

    int m_dwDisplayMode = 1;
    QMap<int, QList<UserItem*>> m_mapUserItems; // by role, in display order
    QMap<int, UserNavigation*> m_mapNavigations; // by role, while shown
    QHash<int, UserItem*> m_rowsByUid;
    QHash<int, int> m_roleByUid; // the group each listed participant is in
    QSet<int> m_avatarsOnDisk; // the lesson's finished avatar downloads, by user id
    QSet<int> m_rolesWithHiddenRows; // groups that may hold hidden tree items
    // The rows' parent: a hidden widget in the viewport that moves with the
    // viewport's scrolling, so a row placed there stays over its cell.
    QWidget* m_pRowStock;
    // The widgets of a drawn row the pointer is in, outermost first: they
    // get the Enter and Leave events they would get on screen.
    QList<QPointer<QWidget>> m_hovered;
    QSet<UserItem*> m_speakingRows; // their rings turn: drawn every frame
    QTimer m_ringFrames;
    // Inserting and taking out rows leaves the tree's layout to do: the
    // headers are placed once it is done, not at every row.
    bool m_bDeferHeaders = false;
};
