#pragma once

#include "core/UserInfo.h"

#include <QLabel>

// One entry of the rights popup: grant or revoke one right of the target,
// set the target to push-to-talk, or remove the target from the lesson.
// What a click sends follows the target's rights at the moment of the
// click, not the text the entry was built with.
class UsrPermissionItem : public QLabel
{
    Q_OBJECT

public:
    // `bit` is a PermissionBits value; `kind` 1 disables or acts, 2 allows.
    UsrPermissionItem(const QString& text, int bit, int kind, const UserInfoPtr& target,
        QWidget* host, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_dwTargetUid;
    int m_dwBit;
    int m_dwKind;
    QWidget* m_pHost;
};
