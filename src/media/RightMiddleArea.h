#pragma once

#include <QLabel>

// The strip across the top of the board and the right column that holds
// the video tiles while three or more show. The main window holds it.
class RightMiddleArea : public QLabel
{
    Q_OBJECT

public:
    explicit RightMiddleArea(QWidget* parent = nullptr);

    // Places the strip from the left column's edge to the window's right
    // edge, 41 pixels down, a quarter of the classroom high; shows it and
    // has the tiles placed in it while three or more show, else hides it.
    void SetupLayout(QWidget* mainWindow);
};
