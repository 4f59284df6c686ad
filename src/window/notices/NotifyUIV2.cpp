/*
 * Fills and shows the card of a notice that waits for the user: ShowNotice picks the captions, the
 * text area and what the two buttons do by kind. The buttons are rewired on each call, and closing
 * the card also deletes it. Support and the device check lie outside the card: one goes to a web
 * page, the other to the title bar through a signal.
 */
#include "window/notices/NotifyUIV2.h"

#include "app/Nexus.h"
#include "core/WebLink.h"
#include "widgets/PaintedCard.h"
#include "window/TopArea.h"

#include <QLabel>
#include <QPushButton>

namespace {

// On the card of 360 x 197 the buttons span x 60 to 166 and 194 to 300, which leaves 60 pixels
// free on either side and 28 between them.
constexpr QSize kNoticeButton(106, 40);
constexpr QPoint kLeftButton(60, 123);
constexpr QPoint kRightButton(194, 123);

const char kLeftStyle[]
    = "QPushButton{background-color: #ffffff;border: 1px solid #d4d4d4;border-radius: 4px;"
      "color: #666666;font:18px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #f74945;border: 1px solid #f74945;"
      "border-radius: 4px;color: #ffffff;font:18px Microsoft YaHei;}";
const char kRightStyle[]
    = "QPushButton{background-color: #f74945;border: 1px solid #f74945;border-radius: 4px;"
      "color: #ffffff;font:18px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 4px;color: #ffffff;font:18px Microsoft YaHei;}";

} // namespace

NotifyUIV2::NotifyUIV2(QWidget* parent)
    : QFrame(parent)
    , m_pText(new QLabel(this))
    , m_pLeftButton(new QPushButton(this))
    , m_pRightButton(new QPushButton(this))
{
    // Its window passes it on to the main window; closing it is its end.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pText->setObjectName(QStringLiteral("noticeText"));
    // The invitation text carries a line break tag, which plain text would show literally.
    m_pText->setTextFormat(Qt::RichText);
    m_pText->setStyleSheet(
        QStringLiteral("color: #333333;font:18px Microsoft YaHei UI;border:0px;"));
    m_pLeftButton->setObjectName(QStringLiteral("leftButton"));
    m_pLeftButton->setStyleSheet(QString::fromLatin1(kLeftStyle));
    m_pRightButton->setObjectName(QStringLiteral("rightButton"));
    m_pRightButton->setStyleSheet(QString::fromLatin1(kRightStyle));
    for (QPushButton* button : { m_pLeftButton, m_pRightButton }) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(kNoticeButton);
    }
    m_pLeftButton->move(kLeftButton);
    m_pRightButton->move(kRightButton);
}

void NotifyUIV2::ShowNotice(int kind, const QString& text)
{
    resize(kSize);
    // Drops the wiring of an earlier call; without this a card filled twice would run its actions
    // twice per click, or mix those of two kinds.
    m_pLeftButton->disconnect();
    m_pRightButton->disconnect();
    switch (kind) {
    case KindRemoved:
    case KindEnteredElsewhere:
        m_pText->setGeometry(45, 40, 300, 44);
        SetButtons(QStringLiteral("联系客服"), QStringLiteral("确定"));
        // This button only opens the support page and leaves the card up; the right one closes it.
        connect(m_pLeftButton, &QPushButton::clicked, this, &NotifyUIV2::OnContactSupportLinkJump);
        connect(m_pRightButton, &QPushButton::clicked, this, &QWidget::close);
        break;
    case KindDeviceCheck:
        m_pText->setGeometry(60, 40, 269, 50);
        SetButtons(QStringLiteral("不需要"), QStringLiteral("开始"));
        connect(m_pLeftButton, &QPushButton::clicked, this, &QWidget::close);
        // Slots run in the order they were connected, so the title bar is asked for the device
        // check before the card closes.
        connect(m_pRightButton, &QPushButton::clicked, this, &NotifyUIV2::OpenDeviceCheck);
        connect(m_pRightButton, &QPushButton::clicked, this, &QWidget::close);
        break;
    // An unknown kind returns before the text is set, so the card keeps the text and captions it
    // had.
    default:
        show();
        return;
    }
    m_pText->setText(text);
    show();
}

void NotifyUIV2::SetButtons(const QString& left, const QString& right)
{
    m_pLeftButton->setText(left);
    m_pRightButton->setText(right);
}

// The device check always opens through the title bar.
void NotifyUIV2::OpenDeviceCheck()
{
    // With no top area registered the cast gives null and the click merely closes the card.
    if (auto* top = qobject_cast<TopArea*>(Nexus::GetPane(Nexus::Pane::TopArea)))
        emit top->Bar().ShowAVTestDialog();
}

void NotifyUIV2::OnContactSupportLinkJump()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::CustomerService));
}

void NotifyUIV2::paintEvent(QPaintEvent*)
{
    PaintCard(this);
}
