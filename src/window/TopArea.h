#pragma once

#include "window/titlebar/TitleBar.h"

#include <QWidget>

// The holder of the title bar across the top of the main window: the bar
// shows the client's name before the classroom and the lesson with its
// actions in it.
class TopArea : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = TitleBar::kHeight;

    explicit TopArea(QWidget* parent = nullptr);

    // Places the title bar across the top of `window` in the layout of the
    // current phase; -1 without a window.
    int SetupLayout(QWidget* window);
    QString Title() const;
    TitleBar& Bar() { return m_titleBar; }

signals:
    void CleanUp();

public slots:
    void OnCleanUp();

private:
    TitleBar m_titleBar;
};
