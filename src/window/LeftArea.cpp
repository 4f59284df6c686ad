#include "window/LeftArea.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"
#include "window/MainWindow.h"

#include <QDebug>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr QSize kCollapseButton(11, 41);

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
    resize(geometry.left, m_pMainWindow->height() - ClassroomGeometry::kStrip);
    move(0, ClassroomGeometry::kStrip);
    InitCSS();
}

void LeftArea::InitCSS()
{
    qDebug() << "into LeftArea::InitCSS";
    StyleCollapseButton();
    m_pCollapseButton->move(
        width() - kCollapseButton.width(), (height() - kCollapseButton.height()) / 2);
    m_pCollapseButton->hide();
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
    if (auto* window = qobject_cast<MainWindow*>(Nexus::GetMainWindow()))
        window->OnLayoutRefresh();
}

void LeftArea::OnCleanUp()
{
    m_pCollapseButton->hide();
    hide();
}

bool LeftArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Enter)
        m_pCollapseButton->show();
    else if (watched == this && event->type() == QEvent::Leave)
        m_pCollapseButton->hide();
    return QWidget::eventFilter(watched, event);
}
