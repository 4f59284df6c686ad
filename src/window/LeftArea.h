#pragma once

#include "core/UserInfo.h"
#include "window/participants/UserList.h"
#include "window/participants/UsrPermissionWidget.h"

#include <QWidget>

class QPushButton;
class UserItem;

// The participant column at the left of the classroom, below the title
// bar. It is narrow (display mode 1) or wide (2): wide for the teaching
// side, narrow for everyone else, and its collapse button, shown while the
// pointer is over the column, switches between the two.
class LeftArea : public QWidget
{
    Q_OBJECT

public:
    explicit LeftArea(QWidget* parent = nullptr);

    int DisplayMode() const { return m_dwDisplayMode; }
    // Places the column for `mainWindow`; logs and does nothing without one.
    void SetupLayout(QWidget* mainWindow);
    UserList& Participants() { return m_userList; }
    UsrPermissionWidget& PermissionPopup() { return m_usrPerWidget; }

signals:
    void CleanUp();
    // A participant row asks for the teaching side's rights popup.
    void ShowUsrPermWidget(const UserInfoPtr& user, UserItem* row);
    // A press elsewhere in the classroom closes the popup.
    void HideUsrPermWidget();

public slots:
    // The own participant is known: the column takes the width of its role.
    void UpdateUIByRole();
    // The collapse button: narrow becomes wide and back, and every area is
    // laid out again.
    void OnZoomInOutUsrArea();
    void OnCleanUp();
    void OnShowUsrPermWidget(const UserInfoPtr& user, UserItem* row);
    void OnHideUsrPermWidget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeColumn();
    void InitCSS();
    void StyleCollapseButton();

    int m_dwDisplayMode;
    QPushButton* m_pCollapseButton;
    QWidget* m_pMainWindow = nullptr;
    UserList m_userList;
    UsrPermissionWidget m_usrPerWidget;
};
