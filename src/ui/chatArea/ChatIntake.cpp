#include "ui/chatArea/ChatIntake.h"

ChatIntake::ChatIntake(QObject* parent)
    : QObject(parent)
{
    m_nextTurn.setSingleShot(true);
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &ChatIntake::NextTurn);
}

bool ChatIntake::WithinTurn() const
{
    return m_turn.isValid() && m_turn.elapsed() < kTurnBudgetMs;
}

void ChatIntake::deliver(std::function<void()> show)
{
    if (!m_nextTurn.isActive()) {
        // The first message since the event loop last came round.
        m_turn.start();
        m_nextTurn.start();
    }
    if (m_waiting.empty() && WithinTurn()) {
        show();
        return;
    }
    m_waiting.push_back(std::move(show));
}

void ChatIntake::clear()
{
    m_waiting.clear();
}

// The other events of the loop have had their turn: the waiting messages
// get theirs.
void ChatIntake::NextTurn()
{
    m_turn.start();
    while (!m_waiting.empty() && WithinTurn()) {
        const std::function<void()> show = std::move(m_waiting.front());
        m_waiting.pop_front();
        show();
    }
    if (!m_waiting.empty())
        m_nextTurn.start();
}
