#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

// The window manager tells the frame late, with a move or a resize.
bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWindow
        && (event->type() == QEvent::Show || event->type() == QEvent::Move
            || event->type() == QEvent::Resize))
        Fit();
    return QObject::eventFilter(watched, event);
}

void ScreenFit::Fit()
{
    const QWindow* handle = m_pWindow->windowHandle();
    if (!handle || !handle->screen())
        return;
    const QRect area = handle->screen()->availableGeometry();
    const QMargins frame = handle->frameMargins();
    const QSize room = area.size().shrunkBy(frame);
    m_pWindow->setMinimumSize(m_least.boundedTo(room));
    if (m_pWindow->isMaximized() || m_pWindow->isFullScreen())
        return;
    const QSize size = m_pWindow->size();
    if (size.width() > room.width() || size.height() > room.height()) {
        m_pWindow->resize(size.boundedTo(room));
        return; // fitted at the resize's own turn
    }
    // A window as wide or as high as the screen holds fits at one place
    // only in that direction; a smaller one stays where it is put.
    QRect outer = m_pWindow->frameGeometry();
    if (size.width() == room.width())
        outer.moveLeft(area.left());
    if (size.height() == room.height())
        outer.moveTop(area.top());
    if (outer.topLeft() != m_pWindow->frameGeometry().topLeft())
        m_pWindow->move(outer.topLeft());
}
