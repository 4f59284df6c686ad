#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Keeps a top-level window, frame and all, on the screen it is on. A screen
// smaller than the window's least size with the window manager's frame
// around it (a 1000 x 640 display) would leave the window's lower part, its
// tool bar with it, beyond the screen's edge: there the least size and the
// size give way to what the screen holds. On a larger screen nothing
// changes. The window is fitted as it is shown and comes to another screen;
// what the user or the window manager does with it later (a move, a
// maximising and its restoring) is left alone.
class ScreenFit : public QObject
{
    Q_OBJECT

public:
    // Watches `window` from now on, for as long as it lives; `least` is the
    // least size it keeps wherever the screen holds it.
    static void Attach(QWidget* window, QSize least);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenFit(QWidget* window, QSize least);
    void FitSoon();
    void Fit();

    QWidget* m_pWindow;
    QSize m_least;
};
