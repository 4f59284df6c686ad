// The rows of the chat log besides the conversation that grows at the
// bottom: older rows put above it, the status row below it, the row of the
// blank wait page, and scrolling to or moving rows.

#include "ui/chatArea/ChatLog.h"

#include <QScrollBar>

#include <algorithm>

ChatLinePtr ChatLog::lastLine() const
{
    return m_vLines.empty() ? nullptr : m_vLines.back();
}

// The new rows stay out of the scene until the relayout has placed them and
// they come on screen, like every row.
void ChatLog::prependLines(const std::vector<ChatLinePtr>& lines)
{
    std::vector<ChatLinePtr> rows;
    rows.reserve(lines.size() + m_vLines.size());
    for (const ChatLinePtr& line : lines) {
        if (!line)
            continue;
        line->setOnScreen(false);
        line->setRowIndex(int(rows.size()));
        rows.push_back(line);
    }
    if (rows.empty())
        return;
    const int added = int(rows.size());
    for (const ChatLinePtr& line : m_vLines) {
        line->setRowIndex(int(rows.size()));
        rows.push_back(line);
    }
    m_vLines.swap(rows);
    ShiftSelectedRows(added);
    forceRelayout();
}

void ChatLog::prependLine(const ChatLinePtr& line)
{
    prependLines({ line });
}

// The selection names its rows by number: they moved down.
void ChatLog::ShiftSelectedRows(int rows)
{
    for (int* row : { &m_dwAnchorRow, &m_dwFirstSelRow, &m_dwLastSelRow }) {
        if (*row >= 0)
            *row += rows;
    }
}

void ChatLog::setStatusLine(const ChatLinePtr& line)
{
    if (m_pStatusLine)
        m_pStatusLine->removeFromScene();
    m_pStatusLine = line;
    if (line) {
        line->setOnScreen(true);
        line->setCellsVisible(false);
        line->addToScene(m_pScene);
        PlaceStatusLine();
    }
    updateSceneRect();
}

void ChatLog::setStatusLineVisible(bool visible)
{
    if (!m_pStatusLine)
        return;
    m_pStatusLine->setCellsVisible(visible);
    PlaceStatusLine();
}

void ChatLog::PlaceStatusLine()
{
    if (!m_pStatusLine)
        return;
    const qreal y = m_vLines.empty() ? 0.0 : m_vLines.back()->bounds().bottom() + kLineSpacing;
    m_pStatusLine->layOut(usableWidth(), QPointF(0, y));
}

void ChatLog::setWaitLine(const ChatLinePtr& line)
{
    if (!line)
        return;
    if (m_pWaitLine)
        m_pWaitLine->removeFromScene();
    m_pWaitLine = line;
    line->addToScene(m_pWaitScene);
    line->setOnScreen(true);
}

void ChatLog::PlaceWaitLine()
{
    if (!m_pWaitLine)
        return;
    const QRect visible = visibleSceneRect();
    m_pWaitLine->layOut(
        usableWidth(), QPointF(visible.left(), visible.top() + visible.height() * 0.5));
}

void ChatLog::scrollToLine(const ChatLinePtr& line)
{
    if (!line)
        return;
    updateSceneRect();
    verticalScrollBar()->setValue(int(line->bounds().top()));
}

void ChatLog::moveRows(int first, int last, qreal deltaY)
{
    const int count = lineCount();
    const int end = std::clamp(last + 1, 0, count);
    for (int row = std::clamp(first, 0, count); row < end; ++row)
        m_vLines[row]->moveVertically(deltaY);
}
