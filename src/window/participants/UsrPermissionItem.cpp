/*
 * Turns a left click on one line of the rights popup into a request to change a participant's
 * rights. The constructor keeps the target's uid instead of the record; the click handler closes
 * the popup, looks the record up again, picks a message type and an operation, and emits them
 * through the DataManager.
 */
#include "window/participants/UsrPermissionItem.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"

#include <QDebug>
#include <QMouseEvent>

namespace {

constexpr int kMsgRights = 193;
constexpr int kMsgRemove = 160;
constexpr int kMsgPushToTalk = 224;
constexpr int kOpGrant = 10002;
constexpr int kOpRevoke = 10001;

} // namespace

// Needs a non-null `target`, whose uid is read at once.
UsrPermissionItem::UsrPermissionItem(const QString& text, int bit, int kind,
    const UserInfoPtr& target, QWidget* host, QWidget* parent)
    : QLabel(text, parent)
    , m_dwTargetUid(target->m_dwUid)
    , m_dwBit(bit)
    , m_dwKind(kind)
    , m_pHost(host)
{
    setStyleSheet(QStringLiteral(
        "QLabel{border: 0px solid rgb(220,220,220);background: rgb(255,255,255);} "
        "QLabel:hover{border: 0px solid rgb(220,220,220);background: rgb(242,242,242);}"));
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void UsrPermissionItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Closed before the lookups, so the popup goes away even when nothing is sent.
    m_pHost->lower();
    m_pHost->hide();
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager)
        return;
    // The record as it is now: another teacher may have changed the rights
    // since the popup was built. A participant who has left gets nothing.
    const UserInfoPtr target = dataManager->GetUserInfo(m_dwTargetUid);
    if (!target)
        return;
    int type = kMsgRights;
    // A right the target holds is revoked (10001), one it lacks is granted (10002).
    int op = target->m_dwPermission & m_dwBit ? kOpRevoke : kOpGrant;
    // Push-to-talk and removal are acts, not switches: each has its own message type and carries
    // the revoke operation whatever rights the target holds.
    if (m_dwBit == PermissionRemove || m_dwBit == PermissionPushToTalk) {
        type = m_dwBit == PermissionRemove ? kMsgRemove : kMsgPushToTalk;
        op = kOpRevoke;
    }
    qDebug() << "UsrPermissionItem::mousePressEvent, permission:" << target->m_dwPermission
             << "opType:" << m_dwKind;
    emit dataManager->LocalUsrPermChange(type, op, m_dwBit, m_dwTargetUid);
}
