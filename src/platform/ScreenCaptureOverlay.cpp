/*
 * Shows the still picture dimmed and lets a drag mark one region of it. Press, move and release
 * share the anchor and the selection, both in widget coordinates, and painting reads the selection
 * back. For the chat the release ends the job; for a report it places a panel whose button or
 * Return key ends it. Either way out closes the window before it emits its signal.
 */
#include "platform/ScreenCaptureOverlay.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kHintTop = 16;
constexpr int kPanelGap = 8;

const char kChatHint[] = "拖动鼠标框选要发送的区域  (Esc 或右键取消)";
const char kReportHint[]
    = "拖动鼠标框选课件出错的区域,再写下问题并上报  (Esc 或右键取消)";

const char kButtonStyle[]
    = "QPushButton{background:#ffffff;border:1px solid #c5c5c5;border-radius:4px;"
      "color:#333333;font:14px Microsoft YaHei;padding:0px 12px;}"
      "QPushButton:hover{border-color:#f74945;color:#f74945;}";
const char kSendStyle[]
    = "QPushButton{background:#f74945;border:1px solid #f74945;border-radius:4px;"
      "color:#ffffff;font:14px Microsoft YaHei;padding:0px 12px;}"
      "QPushButton:hover{background:#ff9999;border-color:#ff9999;}";

} // namespace

ScreenCaptureOverlay::ScreenCaptureOverlay(const QPixmap& screen, Purpose purpose, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_screen(screen)
    , m_purpose(purpose)
{
    setObjectName(QStringLiteral("ScreenCaptureOverlay"));
    // Closing also deletes the window, so whoever holds a pointer to it needs one that notices,
    // such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    // The pixmap counts device pixels, the widget logical ones: a picture 3840 wide at ratio 2
    // gives a window 1920 wide.
    resize(screen.size() / screen.devicePixelRatio());
    BuildHint();
    // For the chat the panel and its description field stay null, and later code tests for that.
    if (purpose == Purpose::CourseReport)
        BuildReportPanel();
}

// A dimmed screen and a cross alone read as a frozen screen: the line says
// what the dimming waits for and the way out.
void ScreenCaptureOverlay::BuildHint()
{
    m_pHint = new QLabel(
        QString::fromUtf8(m_purpose == Purpose::Chat ? kChatHint : kReportHint), this);
    m_pHint->setObjectName(QStringLiteral("captureHint"));
    m_pHint->setStyleSheet(QStringLiteral("background:rgba(0,0,0,160);color:#ffffff;"
                                          "font:16px Microsoft YaHei;border-radius:4px;"
                                          "padding:8px 16px;"));
    // A drag may start on the hint: the press goes through to the overlay.
    m_pHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pHint->adjustSize();
    m_pHint->move((width() - m_pHint->width()) / 2, kHintTop);
}

void ScreenCaptureOverlay::BuildReportPanel()
{
    m_pReportPanel = new QWidget(this);
    m_pReportPanel->setObjectName(QStringLiteral("reportPanel"));
    m_pReportPanel->setAttribute(Qt::WA_StyledBackground);
    m_pReportPanel->setStyleSheet(
        QStringLiteral("#reportPanel{background:#ffffff;border:1px solid #dadbdc;"
                       "border-radius:4px;}"));
    // Without its own cursor the panel would take over the overlay's cross.
    m_pReportPanel->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(m_pReportPanel);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_pDescription = new QLineEdit(m_pReportPanel);
    m_pDescription->setObjectName(QStringLiteral("reportDescription"));
    m_pDescription->setPlaceholderText(QStringLiteral("请描述课件的问题(可不填)"));
    m_pDescription->setMinimumWidth(260);
    m_pDescription->setFixedHeight(32);
    m_pDescription->setStyleSheet(QStringLiteral(
        "QLineEdit{border:1px solid #c5c5c5;border-radius:4px;font:14px Microsoft YaHei;"
        "color:#333333;padding:0px 6px;}"));
    m_pSend = new QPushButton(QStringLiteral("上报"), m_pReportPanel);
    m_pSend->setObjectName(QStringLiteral("reportSend"));
    m_pSend->setStyleSheet(QString::fromUtf8(kSendStyle));
    m_pCancel = new QPushButton(QStringLiteral("取消"), m_pReportPanel);
    m_pCancel->setObjectName(QStringLiteral("reportCancel"));
    m_pCancel->setStyleSheet(QString::fromUtf8(kButtonStyle));
    for (QPushButton* button : { m_pSend, m_pCancel }) {
        button->setFixedHeight(32);
        button->setCursor(Qt::PointingHandCursor);
    }
    row->addWidget(m_pDescription);
    row->addWidget(m_pSend);
    row->addWidget(m_pCancel);
    m_pReportPanel->adjustSize();
    // Stays hidden until a region is chosen, else it would appear together with the window.
    m_pReportPanel->hide();
    connect(m_pSend, &QPushButton::clicked, this, &ScreenCaptureOverlay::Finish);
    connect(m_pDescription, &QLineEdit::returnPressed, this, &ScreenCaptureOverlay::Finish);
    connect(m_pCancel, &QPushButton::clicked, this, &ScreenCaptureOverlay::Cancel);
}

void ScreenCaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_screen);
    // Dim everything but the chosen region.
    QRegion dimmed(rect());
    // An empty selection takes nothing away, so the whole screen is dimmed before the first drag.
    dimmed -= QRegion(m_selection);
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    // The clip leaves out the region, and would cut off the part of the frame that lies inside it.
    painter.setClipping(false);
    if (!m_selection.isEmpty()) {
        painter.setPen(QPen(QColor(0xf7, 0x49, 0x45), 2));
        painter.drawRect(m_selection);
    }
}

void ScreenCaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        Cancel();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = true;
    m_anchor = event->pos();
    // A new press drops the old region at once, so a report can be framed again as often as
    // needed.
    m_selection = QRect();
    if (m_pReportPanel)
        m_pReportPanel->hide();
    update();
}

void ScreenCaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking sends moves without a button held too; they must not change a region that is
    // already chosen.
    if (!m_selecting)
        return;
    // Dragging up or left gives a negative size; normalizing swaps the edges so that painting and
    // copying get a proper rectangle.
    m_selection = QRect(m_anchor, event->pos()).normalized();
    update();
}

void ScreenCaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_selecting || event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    m_selection = QRect(m_anchor, event->pos()).normalized();
    // A plain click gives a rectangle of 1 by 1, which does not count as empty, so the size is
    // tested here. The tool then stays open for another try.
    if (m_selection.width() < 2 || m_selection.height() < 2) {
        m_selection = QRect();
        update();
        return;
    }
    if (m_purpose == Purpose::CourseReport) {
        ShowReportPanel();
        return;
    }
    Finish();
}

// Under the region, else over it, else inside its lower edge; always on
// the screen.
void ScreenCaptureOverlay::ShowReportPanel()
{
    const QSize size = m_pReportPanel->sizeHint();
    // With a screen 1080 high, a panel 50 high and a region from 300 to 1060, below would need
    // 1118, so the panel goes above at 242. If the region starts at 20, above would be -38, and it
    // lands inside at 1002.
    int y = m_selection.bottom() + kPanelGap;
    if (y + size.height() > height())
        y = m_selection.top() - kPanelGap - size.height();
    if (y < 0)
        y = m_selection.bottom() - kPanelGap - size.height();
    // Lines the panel up with the region's right edge: right 500 and width 400 give 100, while
    // right 200 would give -200 and is held at 0.
    const int x = qBound(0, m_selection.right() - size.width(), qMax(0, width() - size.width()));
    m_pReportPanel->setGeometry(QRect(QPoint(x, qBound(0, y, height() - size.height())), size));
    m_pReportPanel->show();
    m_pReportPanel->raise();
    m_pDescription->setFocus(Qt::OtherFocusReason);
    update();
}

void ScreenCaptureOverlay::Finish()
{
    if (m_selection.isEmpty())
        return;
    const qreal ratio = m_screen.devicePixelRatio();
    // The selection is in logical pixels but copying counts device pixels: at ratio 2, a region at
    // (100, 50) sized 300 by 200 is cut from (200, 100) at 600 by 400.
    const QRect source(m_selection.topLeft() * ratio, m_selection.size() * ratio);
    const QPixmap region = m_screen.copy(source);
    const QString description
        = m_pDescription ? m_pDescription->text().trimmed() : QString();
    // Deletion on close is deferred to the event loop, so the object can still emit here.
    // Receivers run with the overlay already off the screen.
    close();
    emit Captured(region, description);
}

void ScreenCaptureOverlay::Cancel()
{
    close();
    emit Cancelled();
}

void ScreenCaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}
