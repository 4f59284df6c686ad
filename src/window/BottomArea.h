#pragma once

#include "window/toolbar/MenuBar.h"

#include <QWidget>

// The holder of the bottom tool bar, which lays itself out along the
// bottom of the main window between the left and the right column (the
// tool bar comes with its own pane).
class BottomArea : public QWidget
{
    Q_OBJECT

public:
    explicit BottomArea(QWidget* parent = nullptr);

    void SetupLayout(QWidget* mainWindow);
    MenuBar& Bar() { return m_menuBar; }

signals:
    void CleanUp();

public slots:
    // Also called when the window closes.
    void OnCleanUp();

private:
    MenuBar m_menuBar;
};
