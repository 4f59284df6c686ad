#pragma once

#include <QSize>

// What shapes are drawn onto: the pixel size of the board (the page
// picture's; empty when there is none, and board units are then drawn as
// pixels), the view's zoom, and whether free-hand strokes are smoothed.
struct BoardCanvas
{
    QSize pixels;
    double scale = 1.0;
    bool smoothing = false;
};
