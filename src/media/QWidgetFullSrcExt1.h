#pragma once

#include <QWidget>

// The window a video tile moves into while it is in full screen. Escape
// leaves full screen only while the window is in the full-screen state (a
// maximized window ignores it); closing the window leaves it too.
class QWidgetFullSrcExt1 : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetFullSrcExt1(QWidget* parent = nullptr);

    // The size the tile last took from this window.
    void SetToldSize(const QSize& size) { m_toldSize = size; }

signals:
    void pressEsc();
    void closePressed();
    // The window's size is no longer the one the tile last took (a window
    // manager may change one direction only, e.g. a screen as high as the
    // window was).
    void sizeChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize m_toldSize { 0, 0 };
};
