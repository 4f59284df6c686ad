/*
 * Shows one classroom notice, looked up by its code in the notice table, as either a banner strip
 * or a dialog card. ShowDialog attaches this window to the main window, finds the entry and
 * branches on its look. The banner lives inside this window and goes away by timer, close button
 * or device retest, which all just hide the window. The card is handed to the main window instead,
 * so hiding this window no longer touches it.
 */
#include "window/notices/MsgNotifyWindow.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/Timings.h"
#include "window/notices/NoticeTable.h"
#include "window/notices/NotifyUIV2.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kNoticeIcon = 20;
constexpr int kTextHeight = 18;

const char kBlueIcon[]
    = "QPushButton{image: url(:resource/msgNotify/%1/notify_icon_blue.png);border:0px;}";
const char kBlueClose[]
    = "QPushButton{image: url(:resource/msgNotify/%1/close_2_normal.png);border:0px;}"
      "QPushButton::hover{image: url(:resource/msgNotify/%1/close_2_hover.png);border:0px;}";
const char kBlueFrame[] = "background-color:#ECF4FF;border: solid 1px #ecf4ff;";
const char kYellowIcon[]
    = "QPushButton{image: url(:resource/msgNotify/%1/notify_icon_yellow.png);border:0px;}";
const char kYellowClose[]
    = "QPushButton{image: url(:resource/msgNotify/%1/close_1_normal.png);border:0px;}"
      "QPushButton::hover{image: url(:resource/msgNotify/%1/close_1_hover.png);border:0px;}";
const char kYellowFrame[] = "background-color:#FFF0D0;border: solid 1px #fff0d0;";

// Only called for notices with the Dialog look. In the table the one such notice without a case
// here is the device check invitation; another Dialog code added there gets the device check
// buttons unless it has its own case.
int CardKind(int code)
{
    switch (code) {
    case NoticeRemoved:
        return NotifyUIV2::KindRemoved;
    case NoticeEnteredElsewhere:
        return NotifyUIV2::KindEnteredElsewhere;
    default:
        return NotifyUIV2::KindDeviceCheck;
    }
}

} // namespace

MsgNotifyWindow::MsgNotifyWindow(QWidget* parent)
    : QFrame(parent)
    , m_pBanner(new QFrame(this))
    , m_pBannerFrame(new QFrame(m_pBanner))
    , m_pClose(new QPushButton(m_pBanner))
    , m_pIcon(new QPushButton(m_pBanner))
    , m_pText(new QLabel(m_pBanner))
    , m_pDialog(new NotifyUIV2(this))
{
    BuildBanner();
    connect(m_pClose, &QPushButton::clicked, this, &MsgNotifyWindow::HideDialog);
    connect(this, &MsgNotifyWindow::CleanUp, this, &MsgNotifyWindow::OnCleanUp);
    m_pDialog->hide();
    hide();
}

void MsgNotifyWindow::BuildBanner()
{
    m_pBanner->setObjectName(QStringLiteral("MsgNotifyWindow"));
    m_pBanner->setWindowTitle(QStringLiteral("Frame"));
    m_pBanner->setMinimumSize(20, 20);
    m_pBanner->setMaximumHeight(kBannerHeight);
    m_pBanner->setStyleSheet(
        QStringLiteral("#MsgNotifyWindow{border:0px;background-color:#ffffff;}"));
    for (QFrame* frame : { m_pBanner, m_pBannerFrame }) {
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
    }
    m_pBannerFrame->setObjectName(QStringLiteral("frame"));
    m_pClose->setObjectName(QStringLiteral("btnClose"));
    m_pClose->setFixedSize(kNoticeIcon, kNoticeIcon);
    m_pIcon->setObjectName(QStringLiteral("btnIcon"));
    m_pIcon->setFixedSize(kNoticeIcon, kNoticeIcon);
    m_pText->setObjectName(QStringLiteral("text"));
    m_pText->setMinimumSize(1, 17);
    m_pText->setFocusPolicy(Qt::NoFocus);
    m_pText->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#333333;\nfont:16px Microsoft YaHei;"));
}

void MsgNotifyWindow::ShowDialog(int code)
{
    // The old notice goes first, so it disappears even when the new code is unknown, quiet or has
    // no main window to show in.
    if (isVisible())
        hide();
    QWidget* mainWindow = Nexus::GetMainWindow();
    if (!mainWindow) {
        qWarning() << "MsgNotifyWindow::ShowDialog, no main window for notice" << code;
        return;
    }
    // setParent also hides the widget, so ShowBanner has to call show() itself, and ShowCard
    // relies on parentWidget() being the main window from here on.
    setParent(mainWindow);
    setGeometry(0, kBannerHeight, mainWindow->width(), kBannerHeight);
    // There is no layout: the banner and its frame fill this window by hand, from the main
    // window's width at this moment.
    m_pBanner->setGeometry(0, 0, width(), kBannerHeight);
    m_pBannerFrame->setGeometry(0, 0, width(), kBannerHeight);
    const NoticeEntry* notice = FindNotice(code);
    if (!notice) {
        qWarning() << "MsgNotifyWindow::ShowDialog, no notice has the code" << code;
        return;
    }
    const QString text = QString::fromUtf8(notice->text);
    // A quiet notice has an entry but no look to show: it returns without a log line, unlike an
    // unknown code above, and this window stays hidden.
    switch (notice->look) {
    case NoticeLook::None:
        return;
    case NoticeLook::Dialog:
        ShowCard(code, text);
        return;
    case NoticeLook::Blue:
    case NoticeLook::Yellow:
        ShowBanner(notice->look == NoticeLook::Blue, text);
        return;
    }
}

// The card moves to the main window, so it outlives this window and stays
// over whatever page is shown until the user closes it. This window itself
// stays hidden: shown empty, it would only take the clicks meant for the
// strip of the classroom below the title bar.
void MsgNotifyWindow::ShowCard(int code, const QString& text)
{
    QWidget* mainWindow = parentWidget();
    m_pDialog->setParent(mainWindow);
    m_pDialog->ShowNotice(CardKind(code), text);
    // Centred by the card's fixed size: in a main window of 1280 x 720 the 360 x 197 card lands at
    // x 460 and y 261, the half pixel dropped.
    m_pDialog->move((mainWindow->width() - NotifyUIV2::kSize.width()) / 2,
        (mainWindow->height() - NotifyUIV2::kSize.height()) / 2);
    m_pBanner->hide();
}

void MsgNotifyWindow::ShowBanner(bool blue, const QString& text)
{
    const ProfileSettings* settings = Nexus::GetSettings();
    m_pIcon->setStyleSheet(WithScaleLabel(QLatin1String(blue ? kBlueIcon : kYellowIcon), settings));
    m_pClose->setStyleSheet(
        WithScaleLabel(QLatin1String(blue ? kBlueClose : kYellowClose), settings));
    m_pBannerFrame->setStyleSheet(QLatin1String(blue ? kBlueFrame : kYellowFrame));
    // Needs the width ShowDialog has already given this window, since the text is centred in it.
    PlaceBanner(text);
    // Bound to this window: a notice that replaces it takes its timer along.
    QTimer::singleShot(
        Timings::Instance().noticeBannerMs.load(), this, &MsgNotifyWindow::HideDialog);
    // ShowCard hides the banner explicitly, and a child hidden that way does not come back with
    // its parent, so it is shown by name.
    m_pBanner->show();
    show();
}

void MsgNotifyWindow::PlaceBanner(const QString& text)
{
    m_pText->setText(text);
    // Applies the style sheet's font before measuring; otherwise the width could be that of the
    // default font.
    m_pText->ensurePolished();
    const int textWidth = m_pText->fontMetrics().horizontalAdvance(text);
    // The extra 60 pixels leave room around the measured text. In a window 1000 wide, a text of
    // 300 gives a label of 360 at x 320, the icon at x 300 touching its left edge, and the close
    // button at x 960, 20 pixels short of the right edge.
    m_pText->resize(textWidth + 60, kTextHeight);
    m_pText->move((width() - m_pText->width()) / 2, (kBannerHeight - kTextHeight) / 2);
    m_pIcon->move(m_pText->x() - kNoticeIcon, (kBannerHeight - kNoticeIcon) / 2);
    m_pClose->move(width() - 20 - kNoticeIcon, (kBannerHeight - kNoticeIcon) / 2);
}

void MsgNotifyWindow::HideDialog()
{
    hide();
}

// The notice outlives the lesson on purpose: a banner still showing says
// its last few seconds over the lobby, and a dialog card (such as being
// removed from the lesson) waits for its button.
void MsgNotifyWindow::OnCleanUp() { }

void MsgNotifyWindow::OnDeviceReTest()
{
    hide();
}
