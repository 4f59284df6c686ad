#pragma once

#include "ui/chatArea/ChatLineContent.h"

#include <QSizeF>

class QTextDocument;

// The text cell of a chat row (time, sender or body). Text documents are
// costly, and a lesson's chat can run to thousands of rows, so a cell borrows
// a document from a shared pool only while visible and otherwise remembers
// just the measurements the layout needs; before its first showing the size
// is a guess. Selection lives in the cell so copying works across rows; the
// log sets the cursor because only it knows which cell is under the pointer.
class ChatText : public ChatLineContent
{
    Q_OBJECT

public:
    // `rawText` is what a selection of the whole cell copies; `displayText`
    // is shown as HTML (the factories escape peer text into it). The font's
    // pixel size follows the kind.
    ChatText(
        const QString& rawText, const QString& displayText, const QFont& font, int kind, bool own);
    // A peer's plain text, shown escaped as one paragraph with its line
    // breaks (a very long one cut, ChatShownText). Its markup is made
    // whenever the cell is laid out, not kept: a long conversation would
    // otherwise hold every text twice.
    ChatText(const QString& text, const QFont& font, int kind, bool own);
    ~ChatText() override;

    void applyWidth(qreal width) override;
    int type() const override { return m_dwKind; }
    void beginSelectionAt(const QPointF& scenePos) override;
    void extendSelectionTo(const QPointF& scenePos) override;
    void clearSelection() override;
    // (-1, -1) selects the whole text; another point the word under it.
    void selectWordAt(const QPointF& scenePos) override;
    // The paragraph under the point, without the separator before it.
    void selectBlockAt(const QPointF& scenePos) override;
    void setSelectionFocus(bool focused) override;
    // From just after the first selected character's left edge to the last
    // one's right edge.
    bool isInsideSelection(const QPointF& scenePos) const override;
    QString selectedText() const override { return m_strSelectedText; }
    void applyFont(const QFont& font) override
    {
        m_font = font;
        m_bDirty = true;
    }
    QString plainText() const override { return m_strRawText; }
    qreal baselineAscent() const override { return m_dAscent; }
    void setOnScreen(bool onScreen) override;
    qreal estimatedHeight(qreal width) const override;
    void markStale() override { m_bDirty = true; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The target of the link under the point, or an empty text.
    QString linkAt(const QPointF& scenePos) const;
    // Whether the cell holds a document now (on screen, or within a layout).
    bool hasDocument() const { return m_pDocument != nullptr; }
    // The document laid out for the cell, while it holds one.
    const QTextDocument* document() const { return m_pDocument; }
    // How many times the text was laid out since the cell was made.
    int layoutCount() const { return m_dwLayouts; }

protected:
    // What the like notice cell does differently.
    virtual bool Elided() const { return false; }
    // The width an elided text is cut to in a cell of `cellWidth` whose
    // document keeps `margin` on each side.
    virtual int ElideWidth(qreal cellWidth, qreal margin) const;
    virtual int WrapLimit(int paneWidth) const { return paneWidth - 20; }
    int PaneWidth() const;
    virtual QSizeF CellSize(const QSizeF& documentSize) const { return documentSize; }
    virtual QColor TextColour() const;
    virtual void PaintBubble(QPainter* painter) const;
    virtual void PaintOver(QPainter* painter) const;

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

    // `font` at `pixelSize` (unchanged for 0), shared by every cell that
    // asks for the same.
    static QFont SizedFont(const QFont& font, int pixelSize);
    static qreal OneLineHeight(const QFont& font);

private:
    void updateTextLayout();
    QString DisplayText() const;
    void FillDocument();
    void ReleaseDocument();
    int PositionAt(const QPointF& scenePos, Qt::HitTestAccuracy accuracy) const;
    QString textInRange(int from, int to) const;
    int SelectionStart() const;
    int SelectionEnd() const;
    void SelectRange(int anchor, int cursor);

    QString m_strRawText;
    QString m_strDisplayText;
    int m_dwKind;
    bool m_bOwn;
    bool m_bPlain = false; // shows the markup of the raw text
    qreal m_dWidth = 0.0; // as last given; the notice cell elides to it
    QSizeF m_size { -1.0, -1.0 };
    qreal m_dAscent = 0.0;
    QTextDocument* m_pDocument = nullptr;
    int m_dwLayouts = 0;
    bool m_bDirty = true; // no layout yet for m_dWidth and the font
    bool m_bOnScreen = false;
    int m_dwSelectionAnchor = -1;
    int m_dwSelectionCursor = -1; // -1: nothing selected
    QString m_strSelectedText;
    bool m_bSelectionFocus = true;
};
