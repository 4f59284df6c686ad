#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the mouse: a left press starts a drag,
// moves shift the window by the cursor's movement, the release ends it.
// The window forwards its three mouse handlers here.
class WindowDragHelper
{
public:
    explicit WindowDragHelper(QWidget* window);

    void Press(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Release(QMouseEvent* event);
    bool IsDragging() const { return m_bMousePressed; }

private:
    QWidget* m_pWindow;
    bool m_bMousePressed = false;
    QPoint m_ptLastPos;
};
