#pragma once

#include "media/Player.h"
#include "ui/chatArea/ChatWidget.h"

#include <QLabel>

// The right column of the classroom, from below the title bar to the
// bottom: the video pane (Player) above and the chat pane below (it comes
// with its own pane).
class RightArea : public QLabel
{
    Q_OBJECT

public:
    explicit RightArea(QWidget* parent = nullptr);
    ~RightArea() override;

    // Places the column and the video pane for `mainWindow`; does nothing
    // while the user is leaving the lesson for the lobby, and logs without a
    // window.
    void SetupLayout(QWidget* mainWindow);
    Player& PlayerPane() { return m_player; }

    ChatWidget& Chat() { return m_chatWidget; }

signals:
    void CleanUp();

public slots:
    void OnCleanUp();

private:
    int StackedTilesHeight(int tiles, int columnWidth) const;
    void LayoutPlayer(int tiles, int columnWidth);
    void LayoutChat(int tiles, int columnWidth);

    Player m_player;
    ChatWidget m_chatWidget;
};
