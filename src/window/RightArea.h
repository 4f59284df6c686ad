#pragma once

#include "ui/chatArea/ChatWidget.h"

#include <QLabel>

// The right column of the classroom, from below the title bar to the
// bottom: the video pane above and the chat pane below (both come with
// their own panes).
class RightArea : public QLabel
{
    Q_OBJECT

public:
    explicit RightArea(QWidget* parent = nullptr);
    ~RightArea() override;

    // Places the column for `mainWindow`; does nothing while the user is
    // leaving the lesson for the lobby, and logs without a window.
    void SetupLayout(QWidget* mainWindow);

    ChatWidget& Chat() { return m_chatWidget; }

signals:
    void CleanUp();

public slots:
    void OnCleanUp();

private:
    void LayoutChat(int tiles, int columnWidth);

    ChatWidget m_chatWidget;
};
