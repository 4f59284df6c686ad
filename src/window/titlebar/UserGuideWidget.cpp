/*
 * Walks a new user through the classroom by dimming the main window, leaving a hole around one
 * part of it per page and setting a picture card with buttons beside that hole. SetCurrentRole
 * builds two parallel lists, page pictures and area names, and loads the first picture, so it has
 * to run before ShowGuide. From then on the current page index selects the area, the target finder
 * turns it into widgets, and their joined rectangle becomes the frame that both the card's
 * placement and the painting use. Event filters on those widgets and their parents bring the guide
 * back through FollowWindow whenever the layout changes, until it is hidden.
 */
#include "window/titlebar/UserGuideWidget.h"

#include "app/Nexus.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/FormPlacement.h"

#include <QDebug>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace {

const char kRootPath[] = ":resource/userGuide/";
const char kStudentPages[] = "1|2|3|4|5|6|7";
const char kTeacherPages[] = "1|2|3|4|5|6|7|8";
// The part of the classroom each page explains, page by page.
const char kStudentAreas[] = "board|left|video|chat|toolbar|devices|back";
// Paired with kTeacherPages by position, so both lists need the same number of entries in the same
// order: page 2 explains "list".
const char kTeacherAreas[] = "board|list|left|video|chat|toolbar|devices|back";
constexpr int kArrow = 48;
constexpr QSize kExitButton(88, 36);
constexpr QSize kCard(200, 130); // the pages' pictures
constexpr int kGap = 12; // between the frame and the card, and below the card
constexpr int kEdgeMargin = 8; // from the window's edges
constexpr int kFrameOut = 4; // the frame lies outside what it shows
constexpr qreal kFrameLine = 3;
const QColor kVeil(0, 0, 0, 150);
const QColor kFrameColour(0xf7, 0x49, 0x45);

const char kGuideExitStyle[]
    = "QPushButton{border:1px solid #ffffff;font: 16px Microsoft YaHei;background:rgba(0,0,0,0);"
      "color:#ffffff;border-radius: 4px;}"
      "QPushButton::hover{border:1px solid #ffffff;font: 16px Microsoft YaHei;"
      "background:rgba(0,0,0,50);color:#ffffff;border-radius: 4px;}";
// The filled look marks ending the guide as the next step once no page follows.
const char kExitLastPageStyle[]
    = "QPushButton{border:1px solid #ff4845;font: 16px Microsoft YaHei;background:#ff4845;"
      "color:#ffffff;border-radius: 4px;}"
      "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 2px;color: rgb(255,255,255);font:16px Microsoft YaHei;}";

// One arg() call fills both %1 places, so each arrow needs two pictures: "next_page" uses
// next_page.png and next_page_hover.png.
QString ArrowStyle(const char* name)
{
    return QStringLiteral("QPushButton{image: url(:resource/userGuide/%1.png);border:0px;}"
                          "QPushButton::hover{image: url(:resource/userGuide/%1_hover.png);"
                          "border:0px;}")
        .arg(QLatin1String(name));
}

// The card with its row of buttons below it.
QSize PanelSize()
{
    // With the present constants this is 200 by 130 + 12 + 48 = 190 pixels.
    return QSize(kCard.width(), kCard.height() + kGap + kArrow);
}

// Where the card and its buttons go: beside the frame on the first side
// with room for them (right, left, below, above), held inside the window.
QRect PanelPlace(const QRect& frame, const QRect& window)
{
    // In a 1280x800 window the panel may cover x 8 to 1271 and y 8 to 791.
    const QRect room = window.adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin);
    QRect panel(QPoint(), PanelSize());
    panel.moveCenter(room.center());
    // Without a frame there is nothing to keep clear of, so the panel stays in the middle.
    if (frame.isEmpty())
        return panel;
    // Beside the frame the panel is centred on it vertically and then pushed back inside: in an
    // 800-pixel-high window its top stays between 8 and 602. Only y is bounded; whether x fits is
    // left to the test in the loop.
    const auto alongY = [&](int x) {
        const int y = frame.center().y() - panel.height() / 2;
        return QPoint(x, qBound(room.top(), y, room.bottom() + 1 - panel.height()));
    };
    const auto alongX = [&](int y) {
        const int x = frame.center().x() - panel.width() / 2;
        return QPoint(qBound(room.left(), x, room.right() + 1 - panel.width()), y);
    };
    // QRect::right() and bottom() are the last pixel inside, hence the + 1: a frame ending at x
    // 299 puts the panel at 299 + 1 + 12 = 312.
    const QPoint corners[]
        = { alongY(frame.right() + 1 + kGap), alongY(frame.left() - kGap - panel.width()),
              alongX(frame.bottom() + 1 + kGap), alongX(frame.top() - kGap - panel.height()) };
    // The order of the corners is the order of preference. The intersection test is a second guard
    // besides the containment test.
    for (const QPoint& corner : corners) {
        const QRect place(corner, panel.size());
        if (room.contains(place) && !place.intersects(frame))
            return place;
    }
    // A frame that fills most of the window leaves no side free; the centred panel is used then,
    // and it can cover part of the frame.
    qWarning() << "UserGuideWidget: no room beside the frame" << frame << "in" << window;
    return panel;
}

} // namespace

UserGuideWidget::UserGuideWidget(QWidget* parent)
    : QWidget(parent)
    , m_pImage(new DPIWidget4RectPixmap(this))
    , m_pLastPage(new QPushButton(this))
    , m_pNextPage(new QPushButton(this))
    , m_pExitGuide(new QPushButton(QStringLiteral("退出引导"), this))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
        | Qt::WindowStaysOnTopHint);
    m_pLastPage->setObjectName(QStringLiteral("btnLastPage"));
    m_pLastPage->setFixedSize(kArrow, kArrow);
    m_pLastPage->setStyleSheet(ArrowStyle("last_page"));
    m_pNextPage->setObjectName(QStringLiteral("btnNextPage"));
    m_pNextPage->setFixedSize(kArrow, kArrow);
    m_pNextPage->setStyleSheet(ArrowStyle("next_page"));
    m_pExitGuide->setObjectName(QStringLiteral("btnExitGuide"));
    m_pExitGuide->setFixedSize(kExitButton);
    m_pImage->setObjectName(QStringLiteral("guideCard"));
    m_pImage->resize(kCard);
    StyleExitButton(false);
    for (QPushButton* button : { m_pLastPage, m_pNextPage, m_pExitGuide })
        button->setCursor(Qt::PointingHandCursor);
    connect(m_pLastPage, &QPushButton::clicked, this, &UserGuideWidget::OnClickedLastPage);
    connect(m_pNextPage, &QPushButton::clicked, this, &UserGuideWidget::OnClickedNextPage);
    connect(m_pExitGuide, &QPushButton::clicked, this, &UserGuideWidget::OnClickedExit);
}

void UserGuideWidget::SetCurrentRole(int role)
{
    m_dwCurrentRole = role;
    m_vPagePath.clear();
    m_dwCurrentPage = 0;
    // Any value other than the teacher's gets the student pages.
    const bool teacher = role == RoleTeacherSide;
    const QString folder = teacher ? QStringLiteral("teacher/") : QStringLiteral("student/");
    const QString pages = QString::fromLatin1(teacher ? kTeacherPages : kStudentPages);
    m_vPageArea
        = QString::fromLatin1(teacher ? kTeacherAreas : kStudentAreas).split(QLatin1Char('|'));
    for (const QString& name : pages.split(QLatin1Char('|'))) {
        // Gives, for example, ":resource/userGuide/teacher/2.jpg".
        m_vPagePath << QLatin1String(kRootPath) + folder + name + QStringLiteral(".jpg");
        if (teacher)
            qDebug() << "guide path for teacher:" << m_vPagePath.last();
    }
    m_pImage->setImagePath(m_vPagePath.first());
}

void UserGuideWidget::ShowGuide()
{
    m_dwCurrentPage = 0;
    QWidget* mainWindow = Nexus::GetMainWindow();
    if (!mainWindow)
        return;
    // Being a child of the main window matters to everything after this: FollowWindow sizes the
    // guide from its parent, and targets are looked up below that parent.
    AdoptChild(this, mainWindow);
    // The first page has nothing before it. The buttons are set here explicitly because an earlier
    // run may have ended on any page.
    m_pLastPage->hide();
    m_pNextPage->show();
    // A guide left on its last page starts again with the plain exit.
    StyleExitButton(false);
    m_pExitGuide->show();
    FollowWindow();
    show();
    raise();
}

// Over whatever the layout has put into the window since (a widget taken
// into it comes on top of its children, the strip of tiles among them).
void UserGuideWidget::FollowWindow()
{
    if (!parentWidget())
        return;
    // Starting at the parent's corner makes window coordinates and guide coordinates the same,
    // which TargetRect and the painting rely on.
    setGeometry(parentWidget()->rect());
    PlaceFrameAndCard();
    raise();
}

QWidget* UserGuideWidget::Card() const
{
    return m_pImage;
}

// The visible widgets of the page's part, joined, in the guide's
// coordinates (the guide covers the main window from its corner). Of each,
// the part its parents show: the video pane keeps its size when the right
// column narrows for three tiles and more.
QRect UserGuideWidget::TargetRect() const
{
    QRect area;
    QWidget* window = parentWidget();
    if (!m_findTargets || !window)
        return area;
    for (QWidget* target : m_findTargets(PageArea())) {
        // The ancestor test has to pass before mapTo() and the parent loop below, as both need the
        // window somewhere above the target. isVisibleTo() ignores whether the window itself is
        // shown, so a hidden main window does not empty the frame.
        if (!target || !window->isAncestorOf(target) || !target->isVisibleTo(window))
            continue;
        QRect shown(target->mapTo(window, QPoint()), target->size());
        // Cuts the rectangle down by each parent in turn: a pane 300 wide at x 980 inside a column
        // 200 wide at the same x counts as 200 wide.
        for (QWidget* parent = target->parentWidget(); parent != window;
             parent = parent->parentWidget())
            shown &= QRect(parent->mapTo(window, QPoint()), parent->size());
        // A target clipped away entirely yields a null rectangle, which leaves the union as it
        // was.
        area |= shown;
    }
    return area;
}

void UserGuideWidget::PlaceFrameAndCard()
{
    // The widgets to follow depend on the page and on the present parents, so the watch list is
    // rebuilt at every placement.
    Watch();
    const QRect target = TargetRect();
    // A target at (100, 100) of 200x50 gets a frame at (96, 96) of 208x58. Clipping to the guide
    // keeps all four sides of the line visible when the part touches the window's edge.
    m_frame = target.isEmpty()
        ? QRect()
        : target.adjusted(-kFrameOut, -kFrameOut, kFrameOut, kFrameOut) & rect();
    const QRect panel = PanelPlace(m_frame, rect());
    m_pImage->setGeometry(QRect(panel.topLeft(), kCard));
    const int row = panel.top() + kCard.height() + kGap;
    m_pLastPage->move(panel.left(), row);
    m_pNextPage->move(panel.right() + 1 - kArrow, row);
    // The + 1 makes up for center() rounding down: in a panel at x 0 to 199 the centre is 99, so
    // the button starts at 99 - 44 + 1 = 56 and leaves 56 pixels on the right too.
    m_pExitGuide->move(panel.center().x() - kExitButton.width() / 2 + 1,
        row + (kArrow - kExitButton.height()) / 2);
    update();
}

void UserGuideWidget::Watch()
{
    StopWatching();
    QWidget* window = parentWidget();
    if (!window || !m_findTargets)
        return;
    // Targets often share parents, so a widget already in the list is passed over.
    const auto watch = [this](QWidget* widget) {
        if (m_watched.contains(widget))
            return;
        widget->installEventFilter(this);
        m_watched << widget;
    };
    watch(window);
    // The walk ends at the window, or at null for a target that is not inside it.
    for (QWidget* target : m_findTargets(PageArea())) {
        // A part not in the window yet is watched too: it comes in shown.
        for (QWidget* widget = target; widget && widget != window; widget = widget->parentWidget())
            watch(widget);
    }
}

void UserGuideWidget::StopWatching()
{
    for (const QPointer<QWidget>& widget : qAsConst(m_watched)) {
        // The QPointer is null once its widget has been destroyed, and a destroyed widget has no
        // filter left to remove.
        if (widget)
            widget->removeEventFilter(this);
    }
    m_watched.clear();
}

// Put away, or gone with the lesson: nothing to follow until shown again.
void UserGuideWidget::hideEvent(QHideEvent* event)
{
    // isHidden() is true only after an explicit hide. When merely the main window disappears, the
    // guide gets this event too but keeps watching, as it will come back along with the window.
    if (isHidden())
        StopWatching();
    QWidget::hideEvent(event);
}

bool UserGuideWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A new parent changes which widgets lie between the target and the window. Changes in
    // stacking order are not listed, so the raise() in FollowWindow does not start another round.
    case QEvent::ParentChange:
        ReframeSoon();
        break;
    default:
        break;
    }
    // The base class lets the event through, so the watched widgets still handle their own moves
    // and resizes.
    return QWidget::eventFilter(watched, event);
}

// A layout moves many widgets in a row: the frame follows once they are
// all in place.
void UserGuideWidget::ReframeSoon()
{
    // Twenty moves in one layout pass queue a single update, because the flag stays set until the
    // timer fires.
    if (m_bReframePending || isHidden())
        return;
    m_bReframePending = true;
    QTimer::singleShot(0, this, [this] {
        m_bReframePending = false;
        // The user may have ended the guide between the event and the timer.
        if (!isHidden())
            FollowWindow();
    });
}

void UserGuideWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPainterPath veil;
    veil.addRect(rect());
    QPainterPath lit;
    lit.addRect(m_frame);
    // The framed area is left unpainted rather than drawn lighter, so the window beneath shows
    // through; with an empty frame the veil covers everything.
    painter.fillPath(veil.subtracted(lit), kVeil);
    if (m_frame.isEmpty())
        return;
    // The pen is centred on the rectangle's edge, so moving in by 1.5 keeps the 3-pixel line
    // within the frame. As the frame lies 4 pixels outside the part, one pixel stays free between
    // line and part.
    const qreal half = kFrameLine / 2;
    painter.setPen(QPen(kFrameColour, kFrameLine));
    painter.drawRect(QRectF(m_frame).adjusted(half, half, -half, -half));
}

QString UserGuideWidget::ShownPage() const
{
    return m_pImage->imagePath();
}

void UserGuideWidget::ShowPage(int page)
{
    // Has to be set before PlaceFrameAndCard, which reads the area through PageArea().
    m_dwCurrentPage = page;
    m_pImage->setImagePath(m_vPagePath.value(page));
    m_pImage->update();
    PlaceFrameAndCard();
}

void UserGuideWidget::StyleExitButton(bool lastPage)
{
    m_pExitGuide->setStyleSheet(
        QString::fromLatin1(lastPage ? kExitLastPageStyle : kGuideExitStyle));
}

void UserGuideWidget::OnClickedLastPage()
{
    qDebug() << "into OnClickedLastPage, and dwCurrentPage:" << m_dwCurrentPage;
    if (m_dwCurrentPage == 0)
        return;
    ShowPage(m_dwCurrentPage - 1);
    qDebug() << "into OnClickedLastPage, and curr url:" << ShownPage();
    if (m_dwCurrentPage == 0)
        m_pLastPage->hide();
    // The next button is hidden on the final page only, so finding it hidden means that page was
    // just left: index 7 to 6 for the teacher.
    if (m_pNextPage->isHidden()) {
        m_pNextPage->show();
        StyleExitButton(false);
    }
}

void UserGuideWidget::OnClickedNextPage()
{
    qDebug() << "into OnClickedNextPage, and dwCurrentPage:" << m_dwCurrentPage;
    // Also covers an empty page list, where the limit is -1.
    if (m_dwCurrentPage >= m_vPagePath.size() - 1)
        return;
    ShowPage(m_dwCurrentPage + 1);
    qDebug() << "into OnClickedNextPage, and curr url:" << ShownPage();
    if (m_pLastPage->isHidden())
        m_pLastPage->show();
    if (m_dwCurrentPage == m_vPagePath.size() - 1) {
        m_pNextPage->hide();
        StyleExitButton(true);
    }
}

void UserGuideWidget::OnClickedExit()
{
    // Hiding first means the event filters are already gone when receivers of Closed run.
    hide();
    emit Closed();
}
