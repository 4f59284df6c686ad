#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A full-screen window over a still image of the screen on which the user
// drags out the region to capture. A release with a non-empty region
// finishes; Escape or the right button cancels.
class ScreenCaptureOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenCaptureOverlay(const QPixmap& screen, QWidget* parent = nullptr);

    QRect Selection() const { return m_selection; }

signals:
    void Captured(const QPixmap& region);
    void Cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPixmap m_screen;
    QPoint m_anchor;
    QRect m_selection;
    bool m_selecting = false;
};
