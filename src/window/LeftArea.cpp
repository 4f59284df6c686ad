/*
 * Places and drives the participant column at the left of the classroom. The display mode is the
 * state behind it: the user's role or the collapse button sets it, and a layout pass then turns it
 * into a width, a button picture and the list's own mode. Layout needs the main window, which
 * SetupLayout stores, so passes asked for earlier do nothing. The rights popup is handed to the
 * main window instead of the column, and is placed at the pointer.
 */
#include "window/LeftArea.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"
#include "window/MainWindow.h"
#include "window/participants/UserItem.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr QSize kCollapseButton(11, 41);
constexpr int kPopupRowHeight = 40;
// A row 138 wide gives a popup column of 136, one of 137 falls back to 135.
constexpr int kPopupMinRow = 138; // narrower rows get the popup's own width
constexpr int kPopupNarrowColumn = 135;

} // namespace

LeftArea::LeftArea(QWidget* parent)
    : QWidget(parent)
    , m_dwDisplayMode(ClassroomGeometry::DisplayNarrow)
    , m_pCollapseButton(new QPushButton(this))
{
    m_pCollapseButton->setObjectName(QStringLiteral("collapseButton"));
    m_pCollapseButton->setFixedSize(kCollapseButton);
    m_pCollapseButton->setCursor(Qt::PointingHandCursor);
    m_pCollapseButton->hide();
    connect(m_pCollapseButton, &QPushButton::clicked, this, &LeftArea::OnZoomInOutUsrArea);
    connect(this, &LeftArea::CleanUp, this, &LeftArea::OnCleanUp);
    // A row's request travels from the list's signal to this class's signal of the same name, and
    // from there to the slot that opens the popup.
    connect(this, &LeftArea::ShowUsrPermWidget, this, &LeftArea::OnShowUsrPermWidget);
    connect(this, &LeftArea::HideUsrPermWidget, this, &LeftArea::OnHideUsrPermWidget);
    connect(&m_userList, &UserList::ShowUsrPermWidget, this, &LeftArea::ShowUsrPermWidget);
    // Before the first SetupLayout the stored window is null, so a toggle then only logs and
    // returns.
    connect(&m_userList, &UserList::GroupToggled, this, [this] { SetupLayout(m_pMainWindow); });
    m_usrPerWidget.hide();
    // The column filters its own events, which is how eventFilter sees the pointer enter and
    // leave.
    installEventFilter(this);
}

void LeftArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into LeftArea::SetupLayout";
    if (!mainWindow) {
        qDebug() << "[Error], in LeftArea::SetupLayout, _widget is NULL";
        return;
    }
    m_pMainWindow = mainWindow;
    AdoptChild(this, mainWindow);
    SizeColumn();
    qDebug() << "exit LeftArea::SetupLayout";
}

void LeftArea::SizeColumn()
{
    if (!m_pMainWindow)
        return;
    const ClassroomGeometry geometry = ClassroomGeometry::Of(m_pMainWindow);
    // The strip's height comes off the window's: a window 640 high gives a column of 600 starting
    // at y 40.
    resize(geometry.left, m_pMainWindow->height() - ClassroomGeometry::kStrip);
    move(0, ClassroomGeometry::kStrip);
    InitCSS();
}

void LeftArea::InitCSS()
{
    qDebug() << "into LeftArea::InitCSS";
    AdoptChild(&m_userList, this);
    m_userList.resize(width() - 1, height() - 1);
    m_userList.move(0, 0);
    StyleCollapseButton();
    // Right edge, centred vertically: a column 600 high puts the button at y 279, as (600 - 41) /
    // 2 drops the fraction.
    m_pCollapseButton->move(
        width() - kCollapseButton.width(), (height() - kCollapseButton.height()) / 2);
    m_pCollapseButton->hide();
    // The list covers nearly the whole column, so without this the button would lie beneath it.
    m_pCollapseButton->raise();
    m_userList.SetDisplayMode(m_dwDisplayMode);
    m_userList.RefreshUI();
    m_userList.show();
    show();
}

void LeftArea::StyleCollapseButton()
{
    if (m_dwDisplayMode == ClassroomGeometry::DisplayNarrow)
        m_pCollapseButton->setStyleSheet(QStringLiteral(
            "QPushButton{image: url(:resource/userlist/after_shrink.png);border:0px;}"
            "QPushButton::hover{image: url(:resource/userlist/after_shrink.png);border:0px;}"));
    else
        m_pCollapseButton->setStyleSheet(QStringLiteral(
            "QPushButton{image: url(:resource/userlist/before_shrink.png);border:0px;"
            "background-color:rgba(0,0,0,0);}"
            "QPushButton::hover{image: url(:resource/userlist/before_shrink.png);border:0px;"
            "background-color:rgba(0,0,0,0);}"));
}

void LeftArea::UpdateUIByRole()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    // Without a data manager the column is narrow. The mode is set before the sizing, and is kept
    // for the next layout if no window is stored yet.
    m_dwDisplayMode = dataManager && dataManager->m_dwUserRole == RoleTeacher
        ? ClassroomGeometry::DisplayWide
        : ClassroomGeometry::DisplayNarrow;
    SizeColumn();
}

void LeftArea::OnZoomInOutUsrArea()
{
    m_dwDisplayMode = m_dwDisplayMode == ClassroomGeometry::DisplayNarrow
        ? ClassroomGeometry::DisplayWide
        : ClassroomGeometry::DisplayNarrow;
    StyleCollapseButton();
    // The other areas' widths depend on this column's mode, so the whole classroom is laid out,
    // which comes back here through SetupLayout.
    if (auto* window = qobject_cast<MainWindow*>(Nexus::GetMainWindow()))
        window->OnLayoutRefresh();
}

void LeftArea::OnCleanUp()
{
    m_pCollapseButton->hide();
    // Hidden separately, since hiding the column does not reach a popup that was handed to the
    // main window.
    m_usrPerWidget.hide();
    m_userList.OnCleanUp();
    hide();
}

// Opens upwards where it would reach into the tool bar strip.
void LeftArea::OnShowUsrPermWidget(const UserInfoPtr& user, UserItem* row)
{
    const DataManager* dataManager = Nexus::GetDataManager();
    QWidget* window = Nexus::GetMainWindow();
    if (!dataManager || dataManager->m_dwUserRole > RoleTeacher || !window || !row)
        return;
    AdoptChild(&m_usrPerWidget, window);
    const int column = row->width() >= kPopupMinRow ? row->width() - 2 : kPopupNarrowColumn;
    if (!m_usrPerWidget.initWindow(column, kPopupRowHeight, user))
        return;
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // The cursor position is global, the popup's is relative to the window.
    QPoint pos = QCursor::pos() - origin;
    // With a window 640 high the limit is 600: a popup 80 high at y 540 would end at 620, so it
    // moves up to 460.
    if (pos.y() + m_usrPerWidget.height() > window->height() - ClassroomGeometry::kStrip)
        pos.setY(pos.y() - m_usrPerWidget.height());
    m_usrPerWidget.move(pos);
    qDebug() << "_pos1:" << QCursor::pos() << ",_pos2:" << origin
             << ",m_pUsrPerWidget-height:" << m_usrPerWidget.height()
             << ",m_pUsrPerWidget-width:" << m_usrPerWidget.width();
    m_usrPerWidget.show();
    m_usrPerWidget.raise();
}

void LeftArea::OnHideUsrPermWidget()
{
    if (m_usrPerWidget.isVisible())
        m_usrPerWidget.hide();
}

bool LeftArea::eventFilter(QObject* watched, QEvent* event)
{
    // Moving onto a child widget sends the column no Leave, so the button stays while the pointer
    // is over it or the list.
    if (watched == this && event->type() == QEvent::Enter)
        m_pCollapseButton->show();
    else if (watched == this && event->type() == QEvent::Leave)
        m_pCollapseButton->hide();
    return QWidget::eventFilter(watched, event);
}
