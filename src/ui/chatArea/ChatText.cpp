/*
 * Lays out, paints and selects the text of one chat cell, holding a pooled QTextDocument only
 * while the cell is on screen or being laid out. applyWidth() and setOnScreen() lead to
 * updateTextLayout(), which borrows a document, fills and wraps it, and records the cell's size
 * and first ascent. A changed font or a stale mark only sets m_bDirty, so applyWidth() has to
 * follow before the change shows. Painting and hit testing do nothing without a document. A
 * selection is a pair of document positions plus a copy of the selected text, which outlives the
 * document.
 */
#include "ui/chatArea/ChatText.h"

#include "core/PeerText.h"
#include "core/WebLink.h"
#include "ui/chatArea/ChatPaneMetrics.h"
#include "ui/chatArea/ChatShownText.h"
#include "ui/chatArea/TextDocumentPool.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace {

// Known kinds have a fixed size whatever font comes in. Other kinds keep the given one, which is
// -1 for a font sized in points; SizedFont() then leaves that font alone.
int PixelSizeOf(int kind, int given)
{
    switch (kind) {
    case ChatLineContent::KindTime:
        return 12;
    case ChatLineContent::KindSender:
    case ChatLineContent::KindImageSender:
    case ChatLineContent::KindBody:
        return 14;
    default:
        return given;
    }
}

QColor SelectionColour(bool focused)
{
    // A factor of 100 leaves the colour unchanged and 160 makes it paler, which sets an unfocused
    // selection apart.
    return QColor::fromRgbF(0.23, 0.68, 0.91).lighter(focused ? 100 : 160);
}

} // namespace

ChatText::ChatText(
    const QString& rawText, const QString& displayText, const QFont& font, int kind, bool own)
    : m_strRawText(rawText)
    , m_strDisplayText(displayText)
    , m_dwKind(kind)
    , m_bOwn(own)
{
    m_font = SizedFont(font, PixelSizeOf(kind, font.pixelSize()));
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

ChatText::ChatText(const QString& text, const QFont& font, int kind, bool own)
    : ChatText(text, QString(), font, kind, own)
{
    // Set in the body because a delegating constructor can't initialise members itself. From here
    // on DisplayText() builds the markup and textInRange() undoes what was added for display.
    m_bPlain = true;
}

QString ChatText::DisplayText() const
{
    if (!m_bPlain)
        return m_strDisplayText;
    // The order matters. Cutting first bounds the work of the later steps, and the break points go
    // in before escaping, so they can't split an entity or a tag.
    return ChatShownText::Markup(
        PeerText::IsolatedLines(ChatShownText::WithBreaks(ChatShownText::Cut(m_strRawText))));
}

// Cells of one kind share one font: a long conversation would otherwise
// hold a font of its own for every cell.
QFont ChatText::SizedFont(const QFont& font, int pixelSize)
{
    struct Entry
    {
        QFont source;
        int pixelSize;
        QFont sized;
    };
    static QList<Entry> fonts;
    for (const Entry& entry : qAsConst(fonts)) {
        if (entry.pixelSize == pixelSize && entry.source == font)
            return entry.sized;
    }
    QFont sized = font;
    if (pixelSize > 0)
        sized.setPixelSize(pixelSize);
    // At most eight entries are kept, the oldest going first. Cells that already took an evicted
    // font keep their own implicitly shared copy.
    if (fonts.size() >= 8)
        fonts.removeFirst();
    fonts.append({ font, pixelSize, sized });
    return sized;
}

ChatText::~ChatText()
{
    ReleaseDocument();
}

// The same width again costs nothing: a row is laid out when it is placed,
// and again only when its width, its font or its document changes.
void ChatText::applyWidth(qreal width)
{
    if (width != m_dWidth)
        m_bDirty = true;
    m_dWidth = width;
    // m_bDirty starts out true, so the first call lays the text out even for a width of 0, the
    // initial m_dWidth.
    if (m_bDirty || (m_bOnScreen && !m_pDocument))
        updateTextLayout();
}

// A cell coming on screen that was laid out for its width before gets its
// document back; one that was not waits for its row's layout.
void ChatText::setOnScreen(bool onScreen)
{
    m_bOnScreen = onScreen;
    if (!onScreen)
        ReleaseDocument();
    else if (!m_bDirty && !m_pDocument)
        updateTextLayout();
    update();
}

// Lines of an average character's width, without laying anything out: a
// row off screen needs only a height that places the rows below it near
// where they will be.
qreal ChatText::estimatedHeight(qreal width) const
{
    const QFontMetricsF metrics(m_font);
    // The average character width is the lower bound, so a very narrow pane can't make the divisor
    // below zero or negative.
    const qreal wrap = std::max(qreal(WrapLimit(ChatPaneMetrics::Width(qRound(width) + 20))),
        metrics.averageCharWidth());
    int lines = 1;
    if (!Elided()) {
        const int shown = std::min<int>(m_strRawText.size(), ChatShownText::kShownLimit);
        lines += m_strRawText.leftRef(shown).count(QLatin1Char('\n'));
        // With 95 characters of 7 pixels, one line feed and a wrap width of 300, this gives 1 + 1
        // + int(665 / 300) = 4 lines. An elided cell stays at one.
        lines += int(shown * metrics.averageCharWidth() / wrap);
    }
    const qreal height = OneLineHeight(m_font) + (lines - 1) * metrics.height();
    return CellSize(QSizeF(wrap, height)).height();
}

// Measured once a font: the document's margins and the paragraph's own
// spacing come on top of the line.
qreal ChatText::OneLineHeight(const QFont& font)
{
    static QHash<QString, qreal> heights;
    // Fonts with the same key share one measurement, so the throwaway document below is built once
    // for each key.
    const QString key = font.key();
    auto it = heights.constFind(key);
    if (it != heights.constEnd())
        return *it;
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(font);
    document.setHtml(ChatShownText::Markup(QStringLiteral("x")));
    return *heights.insert(key, document.size().height());
}

// The text is laid out once, at the wrap width; a text that needs less
// takes the width of its longest line. The document stays only while the
// cell is on screen.
void ChatText::updateTextLayout()
{
    if (!m_pDocument)
        m_pDocument = TextDocumentPool::storage().takeDocument();
    // The text must be in before the width is set and the size read, since both the size and the
    // ideal width come from the finished layout.
    FillDocument();
    const int limit = WrapLimit(PaneWidth());
    m_pDocument->setTextWidth(limit);
    const QSizeF laidOut = m_pDocument->size();
    ++m_dwLayouts;
    // Has to come before m_size changes: boundingRect() returns m_size, and the scene needs to
    // know of the change while the old rectangle still holds.
    prepareGeometryChange();
    // In a pane 400 wide the text wraps at 380; if its longest line needs only 120, the cell
    // becomes 120 wide and the bubble hugs the text.
    m_size = CellSize(QSizeF(std::min(m_pDocument->idealWidth(), laidOut.width()), laidOut.height()));
    const QTextBlock first = m_pDocument->firstBlock();
    // lineAt(0) is valid only if the block has a line; otherwise the earlier ascent stays.
    if (first.layout()->lineCount() > 0)
        m_dAscent = first.layout()->lineAt(0).ascent();
    m_bDirty = false;
    if (!m_bOnScreen)
        ReleaseDocument();
}

void ChatText::FillDocument()
{
    // A document from the pool may have served another cell, so wrap mode, font and style sheet
    // are set anew each time instead of relying on defaults.
    QTextOption option;
    option.setWrapMode(Elided() ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_pDocument->setDefaultTextOption(option);
    m_pDocument->setDefaultFont(m_font);
    if (Elided()) {
        // Cutting before eliding keeps the measuring short for a huge text. The width goes through
        // ElideWidth(), so a subclass can reserve room beside the text.
        m_pDocument->setPlainText(QFontMetrics(m_font).elidedText(ChatShownText::Cut(m_strRawText),
            Qt::ElideRight, ElideWidth(m_dWidth, m_pDocument->documentMargin())));
    } else {
        // Has to precede setHtml(), because a default style sheet affects only markup inserted
        // after it.
        m_pDocument->setDefaultStyleSheet(QString());
        m_pDocument->setHtml(DisplayText());
    }
}

// The chat pane's width; without a pane, that of a pane around the cell.
int ChatText::PaneWidth() const
{
    // The added 20 is what the base WrapLimit() takes off again: a cell 300 wide assumes a pane of
    // 320 and wraps at 300.
    return ChatPaneMetrics::Width(qRound(m_dWidth) + 20);
}

int ChatText::ElideWidth(qreal cellWidth, qreal) const
{
    return qRound(cellWidth);
}

void ChatText::ReleaseDocument()
{
    // Runs on destruction and whenever the cell leaves the screen, even if no document is held, so
    // the pool has to accept null. Clearing the pointer stops the cell from using a document it
    // has returned.
    TextDocumentPool::storage().giveBackDocument(m_pDocument);
    m_pDocument = nullptr;
}

QRectF ChatText::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

int ChatText::PositionAt(const QPointF& scenePos, Qt::HitTestAccuracy accuracy) const
{
    if (!m_pDocument)
        return -1;
    // The document is drawn at the cell's origin, so item coordinates are document coordinates. A
    // fuzzy hit finds the nearest position; an exact one gives -1 when the point is off the text.
    return m_pDocument->documentLayout()->hitTest(mapFromScene(scenePos), accuracy);
}

int ChatText::SelectionStart() const
{
    // The cursor may lie before the anchor when a drag goes backwards. Both are -1 before the
    // first selection, so callers check m_dwSelectionCursor before using the range.
    return std::min(m_dwSelectionAnchor, m_dwSelectionCursor);
}

int ChatText::SelectionEnd() const
{
    return std::max(m_dwSelectionAnchor, m_dwSelectionCursor);
}

void ChatText::SelectRange(int anchor, int cursor)
{
    m_dwSelectionAnchor = anchor;
    m_dwSelectionCursor = cursor;
    // Copied now, while the document is there; selectedText() still answers after the cell has
    // scrolled away.
    m_strSelectedText = textInRange(SelectionStart(), SelectionEnd());
    update();
}

void ChatText::beginSelectionAt(const QPointF& scenePos)
{
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    if (position < 0)
        return;
    m_dwSelectionAnchor = position;
    m_dwSelectionCursor = position;
}

void ChatText::extendSelectionTo(const QPointF& scenePos)
{
    // beginSelectionAt() must have set the anchor before this, as only the cursor end moves here.
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    if (position >= 0)
        SelectRange(m_dwSelectionAnchor, position);
}

// The anchor stays, so that a drag that follows extends from it.
void ChatText::clearSelection()
{
    m_strSelectedText.clear();
    m_dwSelectionCursor = -1;
    update();
}

void ChatText::selectWordAt(const QPointF& scenePos)
{
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    if (position < 0)
        return;
    QTextCursor cursor(m_pDocument);
    if (scenePos == QPointF(-1, -1)) {
        cursor.movePosition(QTextCursor::End);
        m_dwSelectionAnchor = 0;
        // These positions serve only the highlight. The copied text is the raw one, so a message
        // of 12000 characters is copied whole although 10000 are shown.
        m_dwSelectionCursor = cursor.position();
        m_strSelectedText = m_strRawText; // the text as written, not as shown
        update();
        return;
    }
    cursor.setPosition(position);
    cursor.select(QTextCursor::WordUnderCursor);
    SelectRange(cursor.selectionStart(), cursor.selectionEnd());
}

void ChatText::selectBlockAt(const QPointF& scenePos)
{
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    if (position < 0)
        return;
    QTextCursor cursor(m_pDocument);
    cursor.setPosition(position);
    cursor.select(QTextCursor::BlockUnderCursor);
    // A block selection includes the separator before the paragraph.
    const bool first = cursor.block() == m_pDocument->firstBlock();
    // With "Hello" at 0 to 5 and "World" at 6 to 11, selecting the second block starts at the
    // separator, 5; adding 1 gives 6. A plain text is one paragraph, so all of its lines are
    // selected.
    SelectRange(cursor.selectionStart() + (first ? 0 : 1), cursor.selectionEnd());
}

// A cleared selection keeps its anchor, which alone selects nothing.
bool ChatText::isInsideSelection(const QPointF& scenePos) const
{
    if (m_dwSelectionCursor < 0)
        return false;
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    // For a selection from 3 to 7 the positions 4 to 7 count as inside. A missing document gives
    // -1, which never passes the first test.
    return SelectionStart() < position && position <= SelectionEnd();
}

void ChatText::setSelectionFocus(bool focused)
{
    m_bSelectionFocus = focused;
    update();
}

// Pictures in the text count by their names, less a four-letter scheme.
QString ChatText::textInRange(int from, int to) const
{
    if (!m_pDocument)
        return QString();
    QString text;
    // `from` is included and `to` is not. If `to` lies past the end, this block is invalid and the
    // loop stops after the document's last block.
    const QTextBlock last = m_pDocument->findBlock(to);
    for (QTextBlock block = m_pDocument->findBlock(from); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == QTextFormat::ImageObject) {
                if (fragment.position() >= from && fragment.position() < to)
                    text += format.stringProperty(QTextFormat::ImageName).mid(4);
                continue;
            }
            const QString chars = fragment.text();
            for (int i = 0; i < chars.size(); ++i) {
                const int position = fragment.position() + i;
                if (position >= from && position < to)
                    text += chars[i];
            }
        }
        text += QLatin1Char('\n');
        if (block == last)
            break;
    }
    // Each block visited added a line feed, so the last one is surplus: "Hello" and "World" come
    // out with one line feed between them. Chopping an empty text does nothing.
    text.chop(1);
    return m_bPlain ? ChatShownText::AsTyped(text) : text;
}

QColor ChatText::TextColour() const
{
    switch (m_dwKind) {
    case KindTime:
    case KindSender:
    case KindImageSender:
        return QColor(QStringLiteral("#999999"));
    default:
        return QColor(QStringLiteral("#333333"));
    }
}

void ChatText::PaintBubble(QPainter* painter) const
{
    if (m_dwKind != KindBody)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Own messages get the light blue bubble, others the grey one.
    painter->setBrush(QColor(m_bOwn ? QStringLiteral("#e6f4ff") : QStringLiteral("#e8ebed")));
    painter->drawRoundedRect(QRectF(0, 0, int(m_size.width()), int(m_size.height())), 2, 2);
}

void ChatText::PaintOver(QPainter*) const { }

void ChatText::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_pDocument)
        return;
    painter->save();
    // Keeps the text and whatever PaintOver() adds within the measured size.
    painter->setClipRect(boundingRect());
    PaintBubble(painter);
    QAbstractTextDocumentLayout::PaintContext context;
    // A negative position draws no text caret.
    context.cursorPosition = -1;
    context.palette.setColor(QPalette::Text, TextColour());
    if (m_dwSelectionCursor >= 0) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_pDocument);
        selection.cursor.setPosition(SelectionStart());
        // Moving with the anchor kept turns the two positions into a range; a plain second
        // setPosition() would leave it empty.
        selection.cursor.setPosition(SelectionEnd(), QTextCursor::KeepAnchor);
        selection.format.setBackground(SelectionColour(m_bSelectionFocus));
        selection.format.setForeground(m_bSelectionFocus ? Qt::white : Qt::black);
        context.selections.append(selection);
    }
    m_pDocument->documentLayout()->draw(painter, context);
    // Drawn after the text so that a subclass's picture lies on top. The restore below undoes the
    // clip, pen, brush and hints the paint hooks changed.
    PaintOver(painter);
    painter->restore();
}

void ChatText::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the cell the mouse grabber, without which the release that opens a
    // link would not arrive.
    if (event->button() == Qt::LeftButton)
        event->accept();
}

// Only web pages open: a link of any other scheme could start a program.
void ChatText::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pDocument)
        return;
    const QString anchor = m_pDocument->documentLayout()->anchorAt(event->pos());
    if (!anchor.isEmpty())
        WebLink::Open(QUrl(anchor));
}

void ChatText::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!m_pDocument)
        return;
    QString tip;
    const int position = PositionAt(event->scenePos(), Qt::ExactHit);
    // Off the text the block is invalid, the loop is skipped and the empty tip clears one left by
    // an earlier move.
    const QTextBlock block = position >= 0 ? m_pDocument->findBlock(position) : QTextBlock();
    for (auto it = block.begin(); block.isValid() && !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.objectType() == QTextFormat::ImageObject) {
            tip = format.toolTip();
            break;
        }
    }
    setToolTip(tip);
}

QString ChatText::linkAt(const QPointF& scenePos) const
{
    // The fuzzy hit means a point beside the text is answered for the nearest position.
    const int position = PositionAt(scenePos, Qt::FuzzyHit);
    if (position < 0)
        return QString();
    QTextCursor cursor(m_pDocument);
    cursor.setPosition(position);
    return cursor.charFormat().anchorHref();
}
