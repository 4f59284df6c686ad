#pragma once

#include <QtGlobal>

struct xcb_connection_t;

// Keeps one window's pixels in a picture of its own while it lives, where
// the X server offers compositing: reading the window then gives all of it,
// also what other windows cover, instead of what the screen shows there.
// The server still paints the window on the screen as before. Without
// compositing, or for a window that is gone, it does nothing.
class WindowRedirect
{
public:
    explicit WindowRedirect(quint64 window);
    ~WindowRedirect();
    WindowRedirect(const WindowRedirect&) = delete;
    WindowRedirect& operator=(const WindowRedirect&) = delete;

    bool Active() const { return m_bActive; }

private:
    // The redirection lasts as long as the connection that asked for it.
    xcb_connection_t* m_pConnection = nullptr;
    bool m_bActive = false;
};
