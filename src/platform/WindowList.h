#pragma once

#include "platform/WindowDescription.h"

#include <QList>
#include <QPixmap>
#include <QSize>

// The windows on the screen and their pictures, for choosing one to share.
// GUI thread.
class WindowList
{
public:
    virtual ~WindowList();

    // The layer in use; the X11 one until another is set.
    static WindowList& Instance();
    // Not owned; null goes back to the X11 one. A layer destroyed while set
    // is dropped by its destructor.
    static void SetInstance(WindowList* list);

    // The windows shown on the screen, front to back (desktop and panels
    // not among them). Empty when the window system cannot be reached.
    virtual QList<WindowDescription> Windows() = 0;
    // The window's picture scaled into `size`, its aspect kept; null when
    // it cannot be taken.
    virtual QPixmap Thumbnail(qint64 windowNumber, const QSize& size) = 0;

    // What a user may share of `windows`: shareable, more than 100 pixels
    // in each direction (fractions cut), not reaching off the left or top
    // edge, and not of the process `ownPid`.
    static QList<WindowDescription> Shareable(
        const QList<WindowDescription>& windows, qint64 ownPid);
};
