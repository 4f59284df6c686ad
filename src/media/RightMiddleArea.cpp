/*
 * Fits the strip for the video tiles to the main window and shows or hides it by the number of
 * tiles. Each call of SetupLayout() works everything out afresh, so it can be repeated after any
 * change of window size or tile count.
 */
#include "media/RightMiddleArea.h"

#include "app/Nexus.h"
#include "media/Player.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"

#include <QDebug>

namespace {

constexpr int kTop = ClassroomGeometry::kStrip + 1;

} // namespace

RightMiddleArea::RightMiddleArea(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("RightMiddleArea"));
    setStyleSheet(QStringLiteral("#RightMiddleArea{background:%1;color:rgba(102,102,102,80%);"
                                 "border-bottom-width: 1px;border-bottom-color: rgb(236,236,236);"
                                 "border-bottom-style: solid;}")
                      .arg(QStringLiteral("#FAFBFC")));
}

void RightMiddleArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into RightMiddleArea::SetupLayout";
    if (!mainWindow) {
        qDebug() << "[Error], in RightMiddleArea::SetupLayout, _widget is NULL";
        return;
    }
    AdoptChild(this, mainWindow);
    const int left = ClassroomGeometry::Of(mainWindow).left;
    // A window 840 high, less the 40 of kStrip, gives a strip 200 high.
    setGeometry(left, kTop, mainWindow->width() - left,
        (mainWindow->height() - ClassroomGeometry::kStrip) / 4);
    auto* player = qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player));
    if (ClassroomGeometry::VideoTiles() < 3 || !player) {
        hide();
    } else {
        show();
        raise();
        // Comes after setGeometry() because the Player takes the tile size from the strip's
        // height: 200 gives tiles of 266 by 200.
        emit player->PlayerSizeAdjust();
    }
    qDebug() << "exit RightMiddleArea::SetupLayout";
}
