#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

// The chat pane's intake of what peers send. A peer may send thousands of
// messages a second, and the history on entry brings hundreds of thousands
// at once: each turn of the event loop shows messages for a few
// milliseconds only, keeps the rest in order, and yields, so the window
// never waits for the chat. Messages that arrive while nothing waits and
// the turn's time is not used up are shown at once. GUI thread only.
class ChatIntake : public QObject
{
    Q_OBJECT

public:
    explicit ChatIntake(QObject* parent = nullptr);

    // Shows a message now, or after the ones waiting.
    void deliver(std::function<void()> show);
    // Drops what waits (the chat was emptied).
    void clear();
    bool isEmpty() const { return m_waiting.empty(); }

    static constexpr qint64 kTurnBudgetMs = 8;

private:
    void NextTurn();
    bool WithinTurn() const;

    std::deque<std::function<void()>> m_waiting;
    QElapsedTimer m_turn; // since the turn's first message
    QTimer m_nextTurn;
};
