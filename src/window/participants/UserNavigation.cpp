/*
 * Shows the header of one role's group in the participant list: a fold arrow beside a caption with
 * the member count. A click flips the folded state kept here and emits Toggled; the rows
 * themselves are hidden or shown by the list, which reads that state when it refreshes. The owner
 * must size the header before UpdateUI, which places the children from that size.
 */
#include "window/participants/UserNavigation.h"

#include "core/ClassroomTypes.h"

#include <QPushButton>

namespace {

constexpr int kArrowSize = 12;
constexpr int kArrowX = 10;
constexpr int kCaptionHeight = 17;

} // namespace

UserNavigation::UserNavigation(int role, QWidget* parent)
    : QLabel(parent)
    , m_pArrow(new QPushButton(this))
    , m_pCaption(new QLabel(this))
{
    m_pArrow->setFixedSize(kArrowSize, kArrowSize);
    m_pArrow->setCursor(Qt::PointingHandCursor);
    m_pArrow->setFocusPolicy(Qt::NoFocus);
    m_pCaption->setCursor(Qt::PointingHandCursor);
    m_pCaption->setAlignment(Qt::AlignVCenter);
    m_pCaption->setStyleSheet(
        QStringLiteral("border:0px;background-color:rgba(0,0,0,0);border:0px solid blue;"
                       "font:14px Microsoft YaHei;color:#787879;"));
    StyleArrow();
    OnNumChanged(role, 0);
    connect(m_pArrow, &QPushButton::clicked, this, &UserNavigation::OnClicked);
    hide();
}

QString UserNavigation::Prefix(int role)
{
    switch (role) {
    case RoleTeacher:
        return QStringLiteral("教学(");
    case RoleStudent:
        return QStringLiteral("学员(");
    case RoleAuditor:
        return QStringLiteral("旁听(");
    case RoleListener:
        return QStringLiteral("体验者(");
    default:
        return QString();
    }
}

QString UserNavigation::Caption() const
{
    return m_pCaption->text();
}

void UserNavigation::OnNumChanged(int role, int num)
{
    const QString prefix = Prefix(role);
    // The prefix brings the opening bracket, this line the closing one: three students give 学员(3).
    // A role without a prefix gets an empty caption.
    m_pCaption->setText(
        prefix.isEmpty() ? QString() : prefix + QString::number(num) + QLatin1Char(')'));
}

void UserNavigation::UpdateUI()
{
    // At a height of 30 the arrow lands at y 9 and the caption at y 6, as 13 / 2 rounds down.
    m_pArrow->move(kArrowX, (height() - kArrowSize) / 2);
    m_pCaption->resize(width() - kArrowSize - kArrowX, kCaptionHeight);
    m_pCaption->move(kArrowSize + kArrowX, (height() - kCaptionHeight) / 2);
    m_pArrow->show();
    m_pCaption->show();
    show();
}

void UserNavigation::OnClicked()
{
    // Flipped first, because the arrow's image and whoever handles Toggled depend on the new
    // state.
    m_bCollapsed = !m_bCollapsed;
    StyleArrow();
    emit Toggled();
}

// Takes presses beside the arrow; the button keeps its own and reports them through clicked, so
// they don't fold the group twice.
void UserNavigation::mousePressEvent(QMouseEvent*)
{
    OnClicked();
}

void UserNavigation::StyleArrow()
{
    m_pArrow->setStyleSheet(m_bCollapsed
            ? QStringLiteral(
                "QPushButton{image: url(:resource/userlist/list_icon_arrow2_normal.png);"
                "border:0px;}")
            : QStringLiteral(
                "QPushButton{image: url(:resource/userlist/list_icon_arrow1_normal.png);"
                "border:0px;}"));
    m_pArrow->show();
}
