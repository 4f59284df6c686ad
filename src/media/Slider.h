#pragma once

#include <QSlider>

// A horizontal slider that jumps to where it is clicked (announcing the
// move before the press, so a click beside the handle seeks once) and
// reports where the pointer hovers.
class Slider : public QSlider
{
    Q_OBJECT

public:
    explicit Slider(QWidget* parent = nullptr);

signals:
    void onEnter();
    void onLeave();
    void onHover(int x, int value);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
