#pragma once

#include <QWidget>

class EmojiTable;

// The chat pane's emoji popup; the pane moves it into the main window,
// places it above its emoji button and shows or hides it.
class EmojiWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EmojiWidget(QWidget* parent = nullptr);
    ~EmojiWidget() override;

    void InitStyle();
    // Builds the grid of every emoji; done once.
    void FillEmojiTable();

    EmojiTable* Table() const { return m_pEmojiTable; }

private:
    EmojiTable* m_pEmojiTable = nullptr;
};
