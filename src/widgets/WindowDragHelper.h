#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the mouse: a left press on the window starts
// a drag, moves shift the window by the cursor's movement, the release ends
// it. It watches the window's mouse events and never consumes them.
class WindowDragHelper : public QObject
{
    Q_OBJECT

public:
    explicit WindowDragHelper(QWidget* window);

    bool IsDragging() const { return m_bMousePressed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Press(QMouseEvent* event);
    void Move(QMouseEvent* event);
    void Release(QMouseEvent* event);

    QWidget* m_pWindow;
    bool m_bMousePressed = false;
    QPoint m_ptLastPos;
};
