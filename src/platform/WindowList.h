#pragma once

#include "platform/WindowDescription.h"

#include <QList>
#include <QPixmap>
#include <QSize>

#include <memory>

class WindowRedirect;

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
    // While the handle lives, the window keeps a picture of its own where
    // the window system can do that: once its program has repainted, a
    // thumbnail shows the whole window, also what other windows cover.
    // Null where it cannot; the layer's pictures are then as they are.
    virtual std::unique_ptr<WindowRedirect> KeepOwnPicture(qint64 windowNumber);

    // What a user may share of `windows`: shareable, more than 100 pixels
    // in each direction (fractions cut), not reaching off the left or top
    // edge, and not of the process `ownPid`.
    static QList<WindowDescription> Shareable(
        const QList<WindowDescription>& windows, qint64 ownPid);
};
