/*
 * Opens an X connection of its own and asks the Composite extension on it to redirect one window.
 * The object stays inactive when the connection, the extension or the request fails. The
 * connection is held open until the destructor, since closing it ends the redirection.
 */
#include "platform/WindowRedirect.h"

#include <QDebug>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

bool HasComposite(xcb_connection_t* connection)
{
    // This reply belongs to xcb's own cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* extension
        = xcb_get_extension_data(connection, &xcb_composite_id);
    if (!extension || !extension->present)
        return false;
    // Redirecting needs version 0.2 at least.
    std::unique_ptr<xcb_composite_query_version_reply_t, decltype(&std::free)> version(
        xcb_composite_query_version_reply(
            connection, xcb_composite_query_version(connection, 0, 2), nullptr),
        &std::free);
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

} // namespace

WindowRedirect::WindowRedirect(quint64 window)
{
    m_pConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_pConnection) || !HasComposite(m_pConnection)) {
        qInfo() << "Window capture: no compositing: covered parts of a window are read as the "
                   "screen shows them";
        return;
    }
    // The checked form lets xcb_request_check wait for the server's answer, so a window that is
    // gone shows up here as an error.
    const xcb_void_cookie_t redirected = xcb_composite_redirect_window_checked(
        m_pConnection, xcb_window_t(window), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(m_pConnection, redirected), &std::free);
    m_bActive = !error;
    if (error)
        qInfo() << "Window capture: the window keeps no picture of its own, X error"
                << error->error_code;
}

WindowRedirect::~WindowRedirect()
{
    xcb_disconnect(m_pConnection);
}
