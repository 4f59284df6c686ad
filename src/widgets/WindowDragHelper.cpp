/*
 * Turns the window's mouse events into window moves through an event filter. A left press records
 * the cursor, each move applies the difference and records it anew, and the left release ends the
 * drag.
 */
#include "widgets/WindowDragHelper.h"

#include <QMouseEvent>
#include <QWidget>

WindowDragHelper::WindowDragHelper(QWidget* window)
    : QObject(window)
    , m_pWindow(window)
{
    window->installEventFilter(this);
}

bool WindowDragHelper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWindow) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Press(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            Move(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            Release(static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowDragHelper::Press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_bMousePressed = true;
    m_ptLastPos = event->globalPos();
}

void WindowDragHelper::Move(QMouseEvent* event)
{
    if (!m_bMousePressed)
        return;
    // Screen coordinates are needed because positions relative to the window shift as it moves.
    // From a last position of 100, 100 to 110, 105, a window at 50, 50 goes to 60, 55.
    const QPoint current = event->globalPos();
    m_pWindow->move(m_pWindow->pos() + current - m_ptLastPos);
    m_ptLastPos = current;
}

void WindowDragHelper::Release(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bMousePressed = false;
}
