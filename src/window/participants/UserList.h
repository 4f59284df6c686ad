#pragma once

#include "core/UserInfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTreeWidget>

class UserItem;
class UserNavigation;

// The participant list of the left column: one foldable group per role
// (teaching side, students, auditors, listeners), each a header with the
// member count and one row per participant present. It follows the lesson
// data as the data layer reports it; a change of one participant touches
// only that participant's row.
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

private:
    QSize GetSize4UserItem() const;
    QSize GetSize4UserNav() const;
    int GetUserNavIndexByRole(int role) const;
    int GetUserItemIndexByRole(int role, bool isSelf) const;
    UserNavigation* CreateNavIfNotExsit(int role);
    UserItem* CreateUserItemByInfo(const UserInfo& user);
    void InsertRow(UserItem* row, int role, bool isSelf, bool collapsed);
    void RemoveRow(UserItem* row, int role);
    void SetUpHeader(UserNavigation* header);
    void UpdateItem4Mac();
    bool IsGroupCollapsed(int role) const;
    bool PicIntegrityCheck(const QString& headPath, const QString& id) const;
    static int OwnUid();
    static bool OwnRoleIsTeaching();
    void InitStyle();

    int m_dwDisplayMode = 1;
    QMap<int, QList<UserItem*>> m_mapUserItems; // by role, in display order
    QMap<int, UserNavigation*> m_mapNavigations; // by role, while shown
    QHash<int, UserItem*> m_rowsByUid;
    QHash<int, int> m_roleByUid; // the group each listed participant is in
    QSet<int> m_avatarsOnDisk; // the lesson's finished avatar downloads, by user id
    QSet<int> m_rolesWithHiddenRows; // groups that may hold hidden tree items
};
