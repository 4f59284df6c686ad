#include "window/RightArea.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"

#include <QDebug>

RightArea::RightArea(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("RIGHT_AREA"));
    setStyleSheet(QStringLiteral("#RIGHT_AREA{background-color:%1;border-left-width: 0px;"
                                 "border-left-color: red;border-left-style: solid;}")
                      .arg(QStringLiteral("#FAFBFC")));
    connect(this, &RightArea::CleanUp, this, &RightArea::OnCleanUp);
}

RightArea::~RightArea()
{
    qDebug() << "into RightArea::~RightArea";
}

void RightArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into RightArea::SetupLayout";
    const ProfileSettings* settings = Nexus::GetSettings();
    if (settings && settings->m_bReEnterPending)
        return;
    if (!mainWindow) {
        qDebug() << "[Error], in RightArea::SetupLayout, _widget is NULL";
        return;
    }
    const ClassroomGeometry geometry = ClassroomGeometry::Of(mainWindow);
    AdoptChild(this, mainWindow);
    resize(geometry.right, mainWindow->height() - ClassroomGeometry::kStrip);
    move(mainWindow->width() - geometry.right, ClassroomGeometry::kStrip);
    LayoutChat(ClassroomGeometry::VideoTiles(), geometry.right);
    qDebug() << "exit RightArea::SetupLayout";
    show();
}

// The chat starts under the video pane: one or two tiles stacked, each
// three quarters of the column's width high; from three tiles on (they move
// to the strip across the top) a quarter of the column's height down.
void RightArea::LayoutChat(int tiles, int columnWidth)
{
    const int top = tiles <= 2 ? int(columnWidth * 0.75) * qMax(1, tiles) : height() / 4;
    m_chatWidget.UpdateUI(top, this);
    m_chatWidget.show();
}

// The video pane empties itself here once it is in.
void RightArea::OnCleanUp()
{
    qDebug() << "into RightArea::OnCleanUp";
    m_chatWidget.OnCleanUp();
}
