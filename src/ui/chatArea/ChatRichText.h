#pragma once

#include "ui/chatArea/ChatText.h"

#include <QPixmap>

// The body of a like notice: one line of white text on a dark bubble, cut
// with an ellipsis where it is too long, with the like picture at its right
// end. The text is shown as it came, markup included: the notice is peer
// text. Built like the text cell, except that a drag or a double-click
// selects nothing in it.
class ChatRichText : public ChatText
{
    Q_OBJECT

public:
    ChatRichText(
        const QString& rawText, const QString& displayText, const QFont& font, int kind, bool own);

    void extendSelectionTo(const QPointF& scenePos) override;
    void selectWordAt(const QPointF& scenePos) override;

protected:
    bool Elided() const override { return true; }
    int ElideWidth(qreal cellWidth, qreal margin) const override;
    int WrapLimit(int paneWidth) const override;
    QSizeF CellSize(const QSizeF& documentSize) const override;
    QColor TextColour() const override;
    void PaintBubble(QPainter* painter) const override;
    void PaintOver(QPainter* painter) const override;

private:
    static constexpr int kLikeSize = 24;
    static constexpr int kLikeSpacing = 4;
    QPixmap m_likePixmap;
};
