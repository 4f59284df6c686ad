#include "ui/chatArea/ChatRichText.h"

#include <QPainter>

ChatRichText::ChatRichText(
    const QString& rawText, const QString& displayText, const QFont& font, int kind, bool own)
    : ChatText(rawText, displayText, font, kind, own)
    , m_likePixmap(CachedPixmap(QStringLiteral(":resource/chat/x1.75/like.png")))
{
    m_font = SizedFont(font, 13);
}

void ChatRichText::extendSelectionTo(const QPointF&) { }

void ChatRichText::selectWordAt(const QPointF&) { }

// The notice's bubble, like picture included, takes the room a text's
// bubble takes in the pane: the row's column alone, which leaves out the
// gutter the log keeps for its scroll bar, cut even the service's own short
// notice in the narrow right column. A longer notice is cut there, so the
// like never passes the view's edge.
int ChatRichText::ElideWidth(qreal, qreal margin) const
{
    return qRound(ChatText::WrapLimit(PaneWidth()) - 2 * margin - kLikeSize - kLikeSpacing);
}

int ChatRichText::WrapLimit(int paneWidth) const
{
    return paneWidth - 20 - kLikeSize;
}

QSizeF ChatRichText::CellSize(const QSizeF& documentSize) const
{
    return QSizeF(documentSize.width() + kLikeSize + kLikeSpacing, documentSize.height());
}

QColor ChatRichText::TextColour() const
{
    return QColor(QStringLiteral("#ffffff"));
}

void ChatRichText::PaintBubble(QPainter* painter) const
{
    if (type() != KindBody)
        return;
    const QRectF rect = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 120));
    painter->drawRoundedRect(QRectF(0, 0, int(rect.width()), int(rect.height())), 8, 8);
}

void ChatRichText::PaintOver(QPainter* painter) const
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const int left = int(boundingRect().width() - kLikeSize - 2 - kLikeSpacing);
    painter->drawPixmap(QRect(left, 0, kLikeSize, kLikeSize), m_likePixmap);
}
