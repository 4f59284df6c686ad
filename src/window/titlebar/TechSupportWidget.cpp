/*
 * Builds a support popup whose buttons open web pages and whose bottom strip shows network and
 * version text. The constructor creates the children and sets what stays fixed; SetLayout then
 * sizes and places them, picks the close picture for the current scale, refreshes both lines and
 * shows the popup. It can be called again at each opening, because it reuses the same children.
 * The buttons go through WebLink, and closing merely hides the popup so that its owner can show it
 * again.
 */
#include "window/titlebar/TechSupportWidget.h"

#include "app/Nexus.h"
#include "core/ClientVersion.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/WebLink.h"
#include "widgets/PaintedCard.h"

#include <QDate>
#include <QLocale>
#include <QPushButton>

namespace {

// The card is the popup less the painted card's margin; items are centred
// on it.
constexpr int kCardWidth = 335;

const char kMessagingStyle[]
    = "QPushButton{border:1px solid #f74945;background-color: #f74945;color:#ffffff;"
      "font:16px  Microsoft YaHei;border-radius:4px;}"
      "QPushButton::hover{border:1px solid #ff9999;background-color: #ff9999;color:#ffffff;"
      "font:16px  Microsoft YaHei;border-radius:4px;}";
const char kHelpStyle[]
    = "QPushButton{border:1px solid #f74945;background-color: #ffffff;color:#f74945;"
      "font:16px  Microsoft YaHei;border-radius:4px;}"
      "QPushButton::hover{border:1px solid #f74945;background-color: #f74945;color:#ffffff;"
      "font:16px  Microsoft YaHei;border-radius:4px;}";
const char kFeedbackStyle[]
    = "QPushButton{border:0px solid #dddddd;color:#4092ff;font:14px Microsoft YaHei;}"
      "QPushButton::hover{border:0px solid #dddddd;color:#006eff;font:14px Microsoft YaHei;}";

} // namespace

// The two text lines are children of m_pInfoStrip, so the strip has to be declared before them in
// the class: members are initialised in declaration order. It also makes their coordinates
// relative to the strip.
TechSupportWidget::TechSupportWidget(QWidget* parent)
    : QLabel(parent)
    , m_pPicture(new QPushButton(this))
    , m_pTitle(new QLabel(QStringLiteral("联系技术支持"), this))
    , m_pHelpButton(new QPushButton(QStringLiteral("纳维课堂在线帮助"), this))
    , m_pMessagingButton(new QPushButton(QStringLiteral("QQ 在线客服"), this))
    , m_pFeedbackLink(new QPushButton(QStringLiteral("意见反馈"), this))
    , m_pCloseButton(new QPushButton(this))
    , m_pInfoStrip(new QLabel(this))
    , m_pNetworkLine(new QLabel(m_pInfoStrip))
    , m_pVersionLine(new QLabel(m_pInfoStrip))
{
    // The popup brings no background of its own; the visible card comes from paintEvent.
    setAttribute(Qt::WA_TranslucentBackground);
    BuildItems();
    for (QPushButton* button :
        { m_pHelpButton, m_pMessagingButton, m_pFeedbackLink, m_pCloseButton })
        button->setCursor(Qt::PointingHandCursor);
    // Hides without deleting, so the pointer held by the owner stays valid.
    connect(m_pCloseButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_pHelpButton, &QPushButton::clicked, this, &TechSupportWidget::OnLinkJump);
    connect(m_pMessagingButton, &QPushButton::clicked, this, &TechSupportWidget::OnQQTalk);
    connect(m_pFeedbackLink, &QPushButton::clicked, this, &TechSupportWidget::OnFeedbackLinkJump);
}

void TechSupportWidget::BuildItems()
{
    m_pPicture->setObjectName(QStringLiteral("supportPicture"));
    m_pPicture->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/titlebar/nav_support.png);border:0px;}"));
    m_pTitle->setStyleSheet(QStringLiteral("font:24px;color:rgb(58,58,58);"));
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pMessagingButton->setObjectName(QStringLiteral("messagingButton"));
    m_pMessagingButton->setStyleSheet(QString::fromLatin1(kMessagingStyle));
    m_pHelpButton->setObjectName(QStringLiteral("helpButton"));
    m_pHelpButton->setStyleSheet(QString::fromLatin1(kHelpStyle));
    m_pFeedbackLink->setObjectName(QStringLiteral("feedbackLink"));
    m_pFeedbackLink->setStyleSheet(QString::fromLatin1(kFeedbackStyle));
    m_pCloseButton->setObjectName(QStringLiteral("closeButton"));
    m_pInfoStrip->setStyleSheet(
        QStringLiteral("background:#f2f3f5;border:0px;color:#333333;font:13px Microsoft YaHei;"));
    m_pNetworkLine->setObjectName(QStringLiteral("networkLine"));
    m_pNetworkLine->setTextFormat(Qt::PlainText); // the look-up service's words
    m_pNetworkLine->setStyleSheet(QStringLiteral("background:#f2f3f5;border:0px;color:#999999;"
                                                 "font:13px Microsoft YaHei;border:0px;"));
    m_pNetworkLine->setAlignment(Qt::AlignCenter);
    m_pVersionLine->setObjectName(QStringLiteral("versionLine"));
    m_pVersionLine->setStyleSheet(QStringLiteral("background:#f2f3f5;border:0px;color:#666666;"
                                                 "font:14px Microsoft YaHei;border:0px;"));
    m_pVersionLine->setAlignment(Qt::AlignCenter);
}

// Centres on the card, not on the popup, and then adds the shadow margin. A button 227 wide gives
// (334 - 226) / 2 = 54 from the card's left edge. It reads the item's width, so the item must have
// been resized before.
void TechSupportWidget::PlaceCentred(QWidget* item, int y)
{
    item->move((kCardWidth - 1 - (item->width() - 1)) / 2 + kCardShadow, y);
}

void TechSupportWidget::SetLayout()
{
    setObjectName(QStringLiteral("_HELP_WIDGET_"));
    setStyleSheet(QStringLiteral(
        "#_HELP_WIDGET_{background:rgba(255,255,255,0);border: 0px solid  rgb(220,220,220);}"));
    // Comes first because the close button and the strip are placed from width() and height().
    resize(kSize);
    // From here down each position builds on the sizes before it: the title lands at 103 + 67 =
    // 170, the messaging button at 103 + 24 + 97 = 224, the help button at 224 + 40 + 15 = 279 and
    // the feedback link at 334. Changing one height moves the items under it.
    m_pPicture->resize(94, 103);
    PlaceCentred(m_pPicture, 44);
    m_pTitle->resize(144, 24);
    PlaceCentred(m_pTitle, m_pPicture->height() + 67);
    m_pMessagingButton->resize(227, 40);
    PlaceCentred(m_pMessagingButton, m_pPicture->height() + m_pTitle->height() + 97);
    m_pHelpButton->resize(227, 40);
    PlaceCentred(m_pHelpButton, m_pMessagingButton->y() + m_pMessagingButton->height() + 15);
    m_pFeedbackLink->setGeometry(152, m_pHelpButton->y() + m_pHelpButton->height() + 15, 56, 14);
    m_pCloseButton->setGeometry(width() - 34, 17, 20, 20);
    // With no border of its own the button would draw its frame around the
    // picture.
    m_pCloseButton->setStyleSheet(
        WithScaleLabel(QStringLiteral("QPushButton{image: url(:resource/menubar/%1/close.png);"
                                      "background:rgba(255,72,68,0%);border:0px;}"),
            Nexus::GetSettings()));
    // With the popup at 359 by 451 the strip starts at y = 451 - 54 - 13 = 384 and is 333 wide,
    // which leaves 13 at the left, right and bottom.
    m_pInfoStrip->setGeometry(13, height() - 54 - 13, width() - 26, 54);
    // Half the strip less 4: 54 / 2 - 4 = 23 for each line.
    const int lineHeight = m_pInfoStrip->height() / 2 - 4;
    m_pNetworkLine->setGeometry(0, 4, m_pInfoStrip->width() - 1, lineHeight);
    m_pVersionLine->setGeometry(0, lineHeight + 2, m_pInfoStrip->width() - 1, lineHeight);
    const ProfileSettings* settings = Nexus::GetSettings();
    // Read at each call, so reopening the popup picks up a changed address or location. Without
    // settings the line is cleared instead of keeping old text.
    m_pNetworkLine->setText(settings ? settings->m_strLocation.get()
                + settings->m_strNetSupplier.get() + settings->m_strUserIp.get()
                + QStringLiteral(" ,服务器:") + settings->m_strServerIp.get()
                                     : QString());
    m_pVersionLine->setText(BuildVersionText());
    show();
}

QString TechSupportWidget::NetworkLine() const
{
    return m_pNetworkLine->text();
}

QString TechSupportWidget::VersionLine() const
{
    return m_pVersionLine->text();
}

// The compiler writes the date as "MMM dd yyyy" with the day padded by a
// blank ("Apr  3 2020"), always in English.
QString TechSupportWidget::BuildVersionText()
{
    // Initialised on the first call and reused afterwards. __DATE__ is the day this source file
    // was compiled, so a build that does not recompile it keeps the earlier date.
    static const QString text = [] {
        // A padded day has two blanks, and the second must become a zero for the "dd" format: "Apr
        // 3 2020" turns into "Apr 03 2020" and ends as 20200403. A two-digit day has no double
        // blank and passes unchanged.
        const QString built
            = QString::fromLatin1(__DATE__).replace(QLatin1String("  "), QLatin1String(" 0"));
        // The English locale is named because the month is an English abbreviation whatever
        // language the system uses.
        const QDate date = QLocale(QLocale::English).toDate(built, QStringLiteral("MMM dd yyyy"));
        return ClientVersionText() + QLatin1Char(' ') + date.toString(QStringLiteral("yyyyMMdd"));
    }();
    return text;
}

void TechSupportWidget::OnLinkJump()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::Help));
}

void TechSupportWidget::OnQQTalk()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::CustomerService));
}

void TechSupportWidget::OnFeedbackLinkJump()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::Feedback));
}

void TechSupportWidget::paintEvent(QPaintEvent*)
{
    // Takes the place of QLabel's painting, so text or a picture set on the popup itself would not
    // appear; the content has to be in child widgets.
    PaintCard(this);
}
