#pragma once

#include <QMenu>
#include <QWidget>

#include <memory>

class ChatLog;
class ChatMessage;
class ChatTextEdit;
class MarkList;
class QAction;
class QPushButton;
class QTabWidget;

// The visible chat panel: the chat log on top, the row of buttons (emoji,
// picture, screenshot, like, send) and the input below; on request the two
// tabs "聊天" and "标记". What the emoji, picture, screenshot and send
// buttons do belongs to the pane built on it.
class GenericChatForm : public QWidget
{
    Q_OBJECT

public:
    explicit GenericChatForm(QWidget* parent = nullptr);
    ~GenericChatForm() override;

    void createTabWidget();
    void updateCSS4TabWidget();

    ChatLog* m_chatLog;
    ChatTextEdit* m_inputEdit;
    QPushButton* sendButton;
    QPushButton* emoteButton;
    QPushButton* fileButton;
    QPushButton* screenshotButton;
    QPushButton* likeButton;
    QWidget* contentWidget;
    QTabWidget* m_tabWidget = nullptr;
    MarkList* m_markList = nullptr;

signals:
    void messageInserted();
    void chatAreaCleared();

public slots:
    virtual void onScreenshotClicked() = 0;
    virtual void onAttachClicked() = 0;
    virtual void onSendTriggered() = 0;
    virtual void onEmoteButtonClicked() = 0;
    virtual void clearChatArea(bool);
    virtual void insertChatMessage(const std::shared_ptr<ChatMessage>& message);

    void OnLikeClicked();
    void UpdateCSS4BtnLike();
    void onChatContextMenuRequested(const QPoint& pos);
    void copyLink();

protected:
    QAction* CopyLinkAction() const { return m_copyLinkAction; }

private:
    QPushButton* MakeButton(const QString& name, void (GenericChatForm::*slot)());
    void BuildButtons();
    void BuildLayout();
    void BuildMenu();

    QMenu m_menu;
    QAction* m_copyLinkAction = nullptr;
};
