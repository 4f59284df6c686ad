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
    qDebug() << "exit RightArea::SetupLayout";
    show();
}

// The video and chat panes empty themselves here once they are in.
void RightArea::OnCleanUp()
{
    qDebug() << "into RightArea::OnCleanUp";
}
