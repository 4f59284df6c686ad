/*
 * Lists the windows a user sees and takes their pictures, talking to the X server through xcb.
 * Windows() opens one session, takes the manager's client list, drops what is not viewable and
 * describes the rest from front to back. Thumbnail() works apart from that session: it reads the
 * window's own pixels, falls back to a grab by Qt and scales the result. Windows can close between
 * two requests, so missing replies are treated as ordinary answers.
 */
#include "platform/X11WindowList.h"

#include "platform/WindowOnScreen.h"
#include "platform/WindowRedirect.h"

#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <memory>

namespace {

// One connection to the X server and its EWMH atoms, for one listing.
class X11Session
{
public:
    X11Session()
    {
        m_pConnection = xcb_connect(nullptr, &m_dwScreen);
        if (xcb_connection_has_error(m_pConnection))
            return;
        // Fetches the EWMH atoms and the screens' root windows. Root() and the EWMH queries rest
        // on them, so Usable() must be checked first.
        m_bAtoms = xcb_ewmh_init_atoms_replies(
            &m_ewmh, xcb_ewmh_init_atoms(m_pConnection, &m_ewmh), nullptr);
    }
    ~X11Session()
    {
        // The wipe frees what the atom call allocated, so it runs only when that call succeeded.
        if (m_bAtoms)
            xcb_ewmh_connection_wipe(&m_ewmh);
        xcb_disconnect(m_pConnection);
    }
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool Usable() const { return m_bAtoms; }
    xcb_connection_t* Connection() const { return m_pConnection; }
    xcb_ewmh_connection_t* Ewmh() { return &m_ewmh; }
    int Screen() const { return m_dwScreen; }
    xcb_window_t Root() { return m_ewmh.screens[m_dwScreen]->root; }

private:
    xcb_connection_t* m_pConnection = nullptr;
    xcb_ewmh_connection_t m_ewmh {};
    int m_dwScreen = 0;
    bool m_bAtoms = false;
};

// The manager's windows, bottom to top.
QList<xcb_window_t> ClientWindows(X11Session& x11)
{
    QList<xcb_window_t> windows;
    xcb_ewmh_get_windows_reply_t list;
    // The stacking order is asked for first. A manager without it may still offer the plain client
    // list, which is in order of mapping, so front to back is then only approximate. With neither,
    // the result stays empty.
    if (xcb_ewmh_get_client_list_stacking_reply(
            x11.Ewmh(), xcb_ewmh_get_client_list_stacking(x11.Ewmh(), x11.Screen()), &list, nullptr)
        || xcb_ewmh_get_client_list_reply(
            x11.Ewmh(), xcb_ewmh_get_client_list(x11.Ewmh(), x11.Screen()), &list, nullptr)) {
        // The window numbers lie in the reply's memory, so they are copied before it is wiped.
        for (uint32_t i = 0; i < list.windows_len; ++i)
            windows.append(list.windows[i]);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    return windows;
}

bool HasAtom(const xcb_atom_t* atoms, uint32_t count, xcb_atom_t wanted)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (atoms[i] == wanted)
            return true;
    }
    return false;
}

// Mapped, not minimised, not a desktop or a panel.
bool ViewableOnScreen(X11Session& x11, xcb_window_t window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(
            x11.Connection(), xcb_get_window_attributes(x11.Connection(), window), nullptr),
        &free);
    // A window closed since the listing gives no reply and is dropped. A mapped window inside an
    // unmapped parent is not viewable either.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    xcb_ewmh_get_atoms_reply_t atoms;
    // A window without this property passes, as does one without a type below.
    if (xcb_ewmh_get_wm_state_reply(
            x11.Ewmh(), xcb_ewmh_get_wm_state(x11.Ewmh(), window), &atoms, nullptr)) {
        // The atoms lie in the reply's memory, so the answer is worked out before the wipe.
        const bool hidden = HasAtom(atoms.atoms, atoms.atoms_len, x11.Ewmh()->_NET_WM_STATE_HIDDEN);
        xcb_ewmh_get_atoms_reply_wipe(&atoms);
        if (hidden)
            return false;
    }
    if (xcb_ewmh_get_wm_window_type_reply(
            x11.Ewmh(), xcb_ewmh_get_wm_window_type(x11.Ewmh(), window), &atoms, nullptr)) {
        const bool desktop
            = HasAtom(atoms.atoms, atoms.atoms_len, x11.Ewmh()->_NET_WM_WINDOW_TYPE_DESKTOP)
            || HasAtom(atoms.atoms, atoms.atoms_len, x11.Ewmh()->_NET_WM_WINDOW_TYPE_DOCK);
        xcb_ewmh_get_atoms_reply_wipe(&atoms);
        if (desktop)
            return false;
    }
    return true;
}

// The class name comes first, since it names the program rather than a document; the title stands
// in when the class is missing or empty.
QString OwnerName(X11Session& x11, xcb_window_t window)
{
    xcb_icccm_get_wm_class_reply_t wmClass;
    if (xcb_icccm_get_wm_class_reply(x11.Connection(),
            xcb_icccm_get_wm_class(x11.Connection(), window), &wmClass, nullptr)) {
        const QString name = QString::fromUtf8(wmClass.class_name);
        xcb_icccm_get_wm_class_reply_wipe(&wmClass);
        if (!name.isEmpty())
            return name;
    }
    xcb_ewmh_get_utf8_strings_reply_t title;
    if (xcb_ewmh_get_wm_name_reply(
            x11.Ewmh(), xcb_ewmh_get_wm_name(x11.Ewmh(), window), &title, nullptr)) {
        const QString name = QString::fromUtf8(title.strings, int(title.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&title);
        return name;
    }
    return QString();
}

QRectF Bounds(X11Session& x11, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(
            x11.Connection(), xcb_get_geometry(x11.Connection(), window), nullptr),
        &free);
    // Geometry gives a position relative to the parent, which is often the manager's frame;
    // translating the window's own (0, 0) gives its place on the root.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
        xcb_translate_coordinates_reply(x11.Connection(),
            xcb_translate_coordinates(x11.Connection(), window, x11.Root(), 0, 0), nullptr),
        &free);
    // An empty rectangle is too small for Shareable(), which leaves such a window out.
    if (!geometry || !origin)
        return QRectF();
    return QRectF(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The window's pixels read from the window itself (its part on the screen),
// not from the screen: a redirected window gives its own picture there, also
// what other windows cover. Null where the read fails or the pixels are not
// 32 bits each.
QImage ReadWindow(xcb_window_t window)
{
    const QRect part = WindowOnScreen::Of(window).part;
    if (part.isEmpty())
        return QImage();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> reply(
        xcb_connection_has_error(connection)
            ? nullptr
            : xcb_get_image_reply(connection,
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(part.x()),
                    int16_t(part.y()), uint16_t(part.width()), uint16_t(part.height()), ~0u),
                nullptr),
        &free);
    QImage image;
    // Four bytes a pixel: a 100x50 part must give 20000 bytes. Depth 24 packed in three bytes
    // would give fewer and is refused.
    const int bytes = part.width() * part.height() * 4;
    if (reply && (reply->depth == 24 || reply->depth == 32)
        && xcb_get_image_data_length(reply.get()) == bytes) {
        // The QImage only wraps the reply's memory, which is freed on return, so copy() is needed.
        // At depth 24 the fourth byte carries no alpha, and RGB32 ignores it.
        image
            = QImage(xcb_get_image_data(reply.get()), part.width(), part.height(), part.width() * 4,
                reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                  .copy();
    }
    xcb_disconnect(connection);
    return image;
}

} // namespace

QList<WindowDescription> X11WindowList::Windows()
{
    X11Session x11;
    if (!x11.Usable()) {
        qWarning() << "Window list: no X server (DISPLAY" << qgetenv("DISPLAY") << ")";
        return {};
    }
    const QList<xcb_window_t> stacking = ClientWindows(x11);
    QList<WindowDescription> windows;
    // The list runs bottom to top, so it is walked backwards to put the front window first.
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        if (!ViewableOnScreen(x11, *it))
            continue;
        WindowDescription window;
        window.windowNumber = *it;
        window.ownerName = OwnerName(x11, *it);
        uint32_t pid = 0;
        if (xcb_ewmh_get_wm_pid_reply(
                x11.Ewmh(), xcb_ewmh_get_wm_pid(x11.Ewmh(), *it), &pid, nullptr))
            window.ownerPid = pid;
        window.bounds = Bounds(x11, *it);
        // Counts just the windows kept: with the second of three skipped, the layers are 0 and 1.
        window.layer = windows.size();
        windows.append(window);
    }
    return windows;
}

std::unique_ptr<WindowRedirect> X11WindowList::KeepOwnPicture(qint64 windowNumber)
{
    auto redirect = std::make_unique<WindowRedirect>(quint64(windowNumber));
    if (!redirect->Active())
        return nullptr;
    return redirect;
}

QPixmap X11WindowList::Thumbnail(qint64 windowNumber, const QSize& size)
{
    QPixmap picture = QPixmap::fromImage(ReadWindow(xcb_window_t(windowNumber)));
    QScreen* screen = QGuiApplication::primaryScreen();
    // The second try, for instance when the window's pixels are not 32 bits each.
    if (picture.isNull() && screen)
        picture = screen->grabWindow(WId(windowNumber));
    // Scaling a null pixmap would only bring a warning from Qt.
    if (picture.isNull())
        return picture;
    // A 1600x900 picture asked for at 320x240 becomes 320x180.
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
