#pragma once

#include <QTextEdit>

class QPixmap;

// The chat input: a plain-text editor that turns Enter, Tab and a paste that
// carries a picture into signals for the chat pane.
class ChatTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit ChatTextEdit(QWidget* parent = nullptr);

    // What the Up key brings back into an empty editor.
    void SetLastMessage(const QString& text) { m_lastMessage = text; }

signals:
    void enterPressed();
    void tabPressed();
    void keyPressed();
    void pasteImage(const QPixmap& pixmap);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool PasteImage();
    bool PasteLinkedImage(const QString& text);
    void RecallLastMessage();

    QString m_lastMessage;
};
