/*
 * Gives chat cells their default behaviour: selection, font and visibility calls do nothing, and
 * texts are empty. Rows make these calls on their cells without asking for the kind, so a kind
 * overrides only what it supports.
 */
#include "ui/chatArea/ChatLineContent.h"

#include "widgets/PixmapPaint.h"

ChatLineContent::ChatLineContent() = default;

void ChatLineContent::beginSelectionAt(const QPointF&) { }

void ChatLineContent::extendSelectionTo(const QPointF&) { }

void ChatLineContent::clearSelection() { }

void ChatLineContent::selectWordAt(const QPointF&) { }

void ChatLineContent::selectBlockAt(const QPointF&) { }

void ChatLineContent::setSelectionFocus(bool) { }

bool ChatLineContent::isInsideSelection(const QPointF&) const
{
    return false;
}

void ChatLineContent::applyFont(const QFont&) { }

QString ChatLineContent::selectedText() const
{
    return QString();
}

QString ChatLineContent::plainText() const
{
    return QString();
}

qreal ChatLineContent::baselineAscent() const
{
    // With zero, the cell's own origin lands on the row's baseline.
    return 0.0;
}

void ChatLineContent::setOnScreen(bool) { }

qreal ChatLineContent::estimatedHeight(qreal) const
{
    return boundingRect().height();
}

void ChatLineContent::markStale() { }

void ChatLineContent::setGridIndex(int row, int column)
{
    m_dwRow = row;
    m_dwColumn = column;
}

QPixmap ChatLineContent::CachedPixmap(const QString& path)
{
    // The copy is cheap, as QPixmap shares its data implicitly.
    return *PixmapPaint::Load(path, nullptr);
}
