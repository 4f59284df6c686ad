/*
 * Asks the X server where a window lies and cuts it to the root window's rectangle. Of() opens a
 * connection for this one question and closes it again; a failed reply gives two empty rectangles.
 */
#include "platform/WindowOnScreen.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies come from malloc and are the caller's to free.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

WindowOnScreen OnScreen(xcb_connection_t* connection, xcb_window_t window)
{
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    if (!geometry)
        return {};
    ReplyPtr<xcb_get_geometry_reply_t> screen(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, geometry->root), nullptr),
        &std::free);
    ReplyPtr<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection,
            xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr),
        &std::free);
    if (!screen || !origin)
        return {};
    // A 400x300 window at (-100, 50) on a 1920x1080 root meets it in (0, 50) 300x300; moved back
    // by the origin, the part is (100, 0) 300x300.
    const QRect onRoot = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                             .intersected(QRect(0, 0, screen->width, screen->height));
    return { QRect(0, 0, geometry->width, geometry->height),
        onRoot.translated(-origin->dst_x, -origin->dst_y) };
}

} // namespace

WindowOnScreen WindowOnScreen::Of(quint64 window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const WindowOnScreen place = xcb_connection_has_error(connection)
        ? WindowOnScreen()
        : OnScreen(connection, xcb_window_t(window));
    // xcb_connect returns an object even when it fails, and that too must be disconnected.
    xcb_disconnect(connection);
    return place;
}
