/*
 * Divides the window's width into left column, list, board and right column, from the window size,
 * the modes of two panes and the number of video tiles.
 */
#include "window/ClassroomGeometry.h"

#include "app/Nexus.h"
#include "window/LeftArea.h"
#include "window/MiddleArea.h"

#include <QWidget>

ClassroomGeometry ClassroomGeometry::For(
    const QSize& window, int displayMode, int layoutMode, int tiles)
{
    const bool wide = window.width() > kWideScreen;
    ClassroomGeometry geometry;
    if (displayMode == DisplayWide)
        geometry.left = wide ? 192 : 170;
    else
        geometry.left = 80;
    if (layoutMode != LayoutBoardOnly)
        geometry.list = wide ? 198 : 132;
    const int free = window.width() - geometry.left - geometry.list;
    // One or two tiles leave the board two thirds, any other count three quarters: of 1000 free
    // pixels 666 or 750.
    geometry.board = (tiles == 1 || tiles == 2) ? free * 2 / 3 : free * 3 / 4;
    // Taking the remainder gives the right column the pixel lost in rounding, here 334, so the
    // widths add up to the window's.
    geometry.right = free - geometry.board;
    geometry.strip = tiles >= 3 ? (window.height() - kStrip) / 4 : 0;
    return geometry;
}

ClassroomGeometry ClassroomGeometry::Of(const QWidget* mainWindow)
{
    const auto* left = qobject_cast<LeftArea*>(Nexus::GetPane(Nexus::Pane::LeftArea));
    const auto* middle = qobject_cast<MiddleArea*>(Nexus::GetPane(Nexus::Pane::MiddleArea));
    // A pane that is absent or of another type gives a null cast, and the default mode stands in.
    return For(mainWindow->size(), left ? left->DisplayMode() : int(DisplayNarrow),
        middle ? middle->LayoutMode() : int(LayoutList), VideoTiles());
}

// The video pane keeps its tile count in a property of this name.
int ClassroomGeometry::VideoTiles()
{
    const QObject* player = Nexus::GetPane(Nexus::Pane::Player);
    return player ? player->property("m_dwCurStreamPlayerNum").toInt() : 0;
}
