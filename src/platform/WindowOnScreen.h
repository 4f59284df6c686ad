#pragma once

#include <QRect>

// A window and the part of it that lies on its screen, both in the window's
// own coordinates: the X server gives no pixels of a window beyond the
// screen's edge, and refuses a read that reaches there. The part is empty
// where the window lies wholly off the screen; both are where it is gone.
struct WindowOnScreen
{
    QRect window;
    QRect part;

    static WindowOnScreen Of(quint64 window);
    bool Whole() const { return part == window; }
};
