#pragma once

#include "core/UserInfo.h"
#include "window/participants/UsrPermissionTable.h"

#include <QPointer>
#include <QWidget>

// The teaching side's rights popup for one participant, held by the left
// column and shown at the pointer after a right click on a row.
class UsrPermissionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit UsrPermissionWidget(QWidget* parent = nullptr);

    // Builds the entries for `target`; false when the own rights allow none,
    // in which case the popup holds nothing and must not be shown (it would
    // otherwise act on whoever it was built for before).
    bool initWindow(int columnWidth, int rowHeight, const UserInfoPtr& target);
    UsrPermissionTable* Table() const { return m_pTable; }

private:
    void DropTable();

    QPointer<UsrPermissionTable> m_pTable;
};
