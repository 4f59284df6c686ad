/*
 * Each show of the window starts a series of delayed fits, and a change of screen triggers
 * another. A fit limits the minimum size, then the size, then the position, using the frame
 * margins known at that moment. Since every fit starts from the current state, repeating it does
 * no harm.
 */
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The window manager frames a window some time after it is shown, later on
// a busy machine; the frame is looked at again meanwhile.
constexpr int kFrameLooksMs[] = { 0, 250, 1000, 3000 };

} // namespace

void ScreenFit::Attach(QWidget* window, QSize least)
{
    new ScreenFit(window, least);
}

ScreenFit::ScreenFit(QWidget* window, QSize least)
    : QObject(window)
    , m_pWindow(window)
    , m_least(least)
{
    window->installEventFilter(this);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWindow && event->type() == QEvent::Show)
        FitSoon();
    return QObject::eventFilter(watched, event);
}

void ScreenFit::FitSoon()
{
    // The native handle may not exist before the window is shown. The unique connection keeps
    // repeated shows from adding further calls per screen change.
    if (QWindow* handle = m_pWindow->windowHandle())
        connect(handle, &QWindow::screenChanged, this, &ScreenFit::Fit, Qt::UniqueConnection);
    for (const int ms : kFrameLooksMs)
        QTimer::singleShot(ms, this, &ScreenFit::Fit);
}

void ScreenFit::Fit()
{
    const QWindow* handle = m_pWindow->windowHandle();
    if (!handle || !handle->screen() || !m_pWindow->isVisible())
        return;
    const QMargins frame = handle->frameMargins();
    // Not framed yet: nothing is known of what the frame takes.
    if (frame.isNull() && !(m_pWindow->windowFlags() & Qt::FramelessWindowHint))
        return;
    const QRect area = handle->screen()->availableGeometry();
    const QSize room = area.size().shrunkBy(frame);
    // The minimum has to drop before the resize, which could not go below it. With a least size of
    // 1100 x 700 and room for 1000 x 610, it becomes 1000 x 610.
    m_pWindow->setMinimumSize(m_least.boundedTo(room));
    if (m_pWindow->isMaximized() || m_pWindow->isFullScreen())
        return;
    if (m_pWindow->width() > room.width() || m_pWindow->height() > room.height())
        m_pWindow->resize(m_pWindow->size().boundedTo(room));
    const QSize outer = m_pWindow->size().grownBy(frame);
    QPoint place = m_pWindow->frameGeometry().topLeft();
    // QRect::right() is the last pixel inside, hence the + 1: on an area 1000 wide starting at 0,
    // a framed width of 300 may start at 700 at most.
    place.setX(qBound(area.left(), place.x(), area.right() + 1 - outer.width()));
    place.setY(qBound(area.top(), place.y(), area.bottom() + 1 - outer.height()));
    if (place != m_pWindow->frameGeometry().topLeft())
        m_pWindow->move(place);
}
