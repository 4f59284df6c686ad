#pragma once

#include <QSize>

class QWidget;

// The columns of the classroom page for a window size, shared by every
// area: the left column (participants), the courseware list and the board
// of the middle area, the right column (video and chat), and the second
// video strip across the top while three or more tiles show. Integer
// divisions drop the fraction.
struct ClassroomGeometry
{
    static constexpr int kStrip = 40; // the title bar and tool bar strips
    static constexpr int kWideScreen = 1366; // wider windows get wider columns

    // The left area's display modes and the middle area's layout modes.
    enum DisplayMode
    {
        DisplayNarrow = 1,
        DisplayWide = 2
    };
    enum LayoutMode
    {
        LayoutCleanedUp = 0, // laid out like LayoutList
        LayoutBoardOnly = 1,
        LayoutList = 2
    };

    int left = 0; // L
    int list = 0; // P
    int board = 0; // B
    int right = 0; // R
    int strip = 0; // S, the height of the second video strip

    static ClassroomGeometry For(const QSize& window, int displayMode, int layoutMode, int tiles);
    // For the main window as its registered areas and video pane are now.
    static ClassroomGeometry Of(const QWidget* mainWindow);
    // The number of video tiles the registered video pane shows; 0 without one.
    static int VideoTiles();
};
