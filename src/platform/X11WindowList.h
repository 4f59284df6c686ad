#pragma once

#include "platform/WindowList.h"

// The windows of the X server named by DISPLAY, from the window manager's
// list (EWMH _NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST): mapped
// windows that are not minimised, desktops or panels; their owners from
// WM_CLASS (else the title) and _NET_WM_PID. Pictures are read from the
// window: what the screen shows there, or all of the window's own while it
// is redirected (KeepOwnPicture) on a server that composites.
class X11WindowList : public WindowList
{
public:
    QList<WindowDescription> Windows() override;
    QPixmap Thumbnail(qint64 windowNumber, const QSize& size) override;
    std::unique_ptr<WindowRedirect> KeepOwnPicture(qint64 windowNumber) override;
};
