#include "ui/chatArea/ChatLog.h"

#include "core/ClassroomTypes.h"
#include "core/RetranslationRegistry.h"
#include "core/Timings.h"
#include "ui/chatArea/ChatLineContent.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/Spinner.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Past this much text a relayout shows a blank scene: the rows would look
// torn while the batches go through them.
constexpr int kWaitSceneTextLimit = 500000;
// Rows per relayout batch; each batch also lays out the row after it again.
constexpr int kRowsPerBatch = 50;

// A scene position as a whole number: rows are as tall as peers make them,
// so a conversation may reach further than an int does.
int SceneCoordinate(qreal value)
{
    constexpr qreal kReach = std::numeric_limits<int>::max() / 2;
    return qRound(std::clamp(value, -kReach, kReach));
}

} // namespace

ChatLog::ChatLog(QWidget* parent)
    : QGraphicsView(parent)
{
    setCursor(Qt::ArrowCursor);
    setInteractive(true);
    setOptimizationFlags(QGraphicsView::DontAdjustForAntialiasing);
    m_pWaitScene = new QGraphicsScene(this);
    m_pScene = new QGraphicsScene(this);
    m_pScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_pScene);
    setCacheMode(QGraphicsView::CacheBackground);
    setAcceptDrops(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::NoDrag);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setBackgroundBrush(QBrush(QColor(QStringLiteral("#FAFBFC"))));
    BuildActions();

    m_pAutoScrollTimer = new QTimer(this);
    m_pAutoScrollTimer->setInterval(33);
    connect(m_pAutoScrollTimer, &QTimer::timeout, this, &ChatLog::onSelectionTimerTimeout);
    m_pAutoScrollTimer->start();
    m_pLayoutTimer = new QTimer(this);
    m_pLayoutTimer->setInterval(Timings::Instance().chatRelayoutMs);
    connect(m_pLayoutTimer, &QTimer::timeout, this, &ChatLog::onWorkerTimeout);
    m_pClickTimer = new QTimer(this);
    m_pClickTimer->setSingleShot(true);
    m_pClickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_pClickTimer, &QTimer::timeout, this, &ChatLog::onMultiClickTimeout);
    m_pPlaceTimer = new QTimer(this);
    m_pPlaceTimer->setSingleShot(true);
    m_pPlaceTimer->setInterval(0);
    connect(m_pPlaceTimer, &QTimer::timeout, this, &ChatLog::PlaceNewRows);
    connect(this, &ChatLog::selectionChanged, this, &ChatLog::onSelectionChanged);

    retranslateTexts();
    RetranslationRegistry::RegisterHandler([this] { retranslateTexts(); }, this);
    updateSceneRect();
}

ChatLog::~ChatLog()
{
    RetranslationRegistry::Unregister(this);
    for (const ChatLinePtr& line : m_vLines)
        line->removeFromScene();
    for (const ChatLinePtr& line : { m_pStatusLine, m_pWaitLine }) {
        if (line)
            line->removeFromScene();
    }
}

ChatLinePtr ChatLog::lineAt(int row) const
{
    return row >= 0 && row < lineCount() ? m_vLines[row] : nullptr;
}

// The log's own width, not the viewport's: the scroll bar's width is kept
// free whether the bar shows or not, so rows do not move when it appears.
qreal ChatLog::usableWidth() const
{
    return width() - verticalScrollBar()->sizeHint().width() - m_margins.left() - m_margins.right();
}

// Rows first..last (both included, clamped), each below the one before it,
// with estimated heights: only rows coming on screen are laid out.
void ChatLog::estimateRows(int first, int last, qreal width)
{
    if (m_vLines.empty())
        return;
    const int count = lineCount();
    const int begin = std::clamp(first, 0, count);
    const int end = std::clamp(last + 1, 0, count);
    qreal y = 0.0;
    if (begin > 0)
        y = m_vLines[begin - 1]->bounds().bottom() + kLineSpacing;
    for (int row = begin; row < end; ++row) {
        m_vLines[row]->estimate(width, QPointF(0, y));
        y += m_vLines[row]->bounds().height() + kLineSpacing;
    }
}

void ChatLog::updateSceneRect()
{
    qreal content = m_vLines.empty() ? 0.0 : m_vLines.back()->bounds().bottom();
    if (m_pStatusLine)
        content += m_pStatusLine->bounds().height() + kLineSpacing;
    m_pScene->setSceneRect(-m_margins.left(), -m_margins.top(), usableWidth(),
        m_margins.top() + m_margins.bottom() + content);
}

bool ChatLog::isAtBottom() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

// While new rows wait for their placement, the view goes down with them
// then: scrolling now would lay out rows that the next ones push away.
void ChatLog::scrollToBottom()
{
    m_bNewLinesFollowBottom = true;
    if (hasNewLines())
        return;
    updateSceneRect();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Whether the view follows is decided by where the user was before the
// turn's first new row.
void ChatLog::appendLine(const ChatLinePtr& line)
{
    if (!line)
        return;
    if (!hasNewLines()) {
        m_bNewLinesFollowBottom = isAtBottom();
        m_pPlaceTimer->start();
    }
    const int row = lineCount();
    line->setRowIndex(row);
    m_vLines.push_back(line);
    estimateRows(row, row, usableWidth());
}

bool ChatLog::hasNewLines() const
{
    return m_pPlaceTimer->isActive();
}

void ChatLog::placeNewLines()
{
    if (!hasNewLines())
        return;
    m_pPlaceTimer->stop();
    PlaceNewRows();
}

void ChatLog::PlaceNewRows()
{
    updateSceneRect();
    if (m_bNewLinesFollowBottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    updateVisibleLines();
    PlaceStatusLine();
    ShowPointerShape();
}

// A relayout still running finds no rows and finishes at its next batch.
void ChatLog::clear()
{
    m_pPlaceTimer->stop();
    dropSelection();
    for (const ChatLinePtr& line : m_vLines)
        line->removeFromScene();
    m_vLines.clear();
    m_lVisibleLines.clear();
    updateSceneRect();
}

void ChatLog::applyFont(const QFont& font)
{
    for (const ChatLinePtr& line : m_vLines)
        line->applyFont(font);
}

ChatLineContent* ChatLog::cellAtGlobalPos(const QPoint& globalPos)
{
    return cellUnder(mapToScene(mapFromGlobal(globalPos)));
}

ChatLog::LineIterator ChatLog::FirstLineEndingAtOrBelow(qreal y) const
{
    return std::lower_bound(m_vLines.begin(), m_vLines.end(), y, ChatLine::bottomIsAbove);
}

ChatLineContent* ChatLog::cellUnder(const QPointF& scenePos)
{
    LineIterator it = FirstLineEndingAtOrBelow(scenePos.y());
    if (it != m_vLines.end() && !(*it)->isLaidOut()) {
        const ChatLinePtr line = *it;
        line->layOut(usableWidth(), line->bounds().topLeft());
        ShiftRowsFrom(line->rowIndex() + 1, line->bounds().bottom() + kLineSpacing);
        updateSceneRect();
        it = FirstLineEndingAtOrBelow(scenePos.y());
    }
    if (it == m_vLines.end() || !(*it)->bounds().contains(scenePos))
        return nullptr;
    return (*it)->cellAtScenePos(scenePos);
}

QRect ChatLog::visibleSceneRect() const
{
    const QRectF rect = mapToScene(viewport()->rect()).boundingRect();
    return QRect(QPoint(SceneCoordinate(rect.left()), SceneCoordinate(rect.top())),
        QPoint(SceneCoordinate(rect.left() + rect.width()) - 1,
            SceneCoordinate(rect.top() + rect.height()) - 1));
}

// The rows that meet the visible part are laid out, are the scene's items
// and hold their documents; the others leave the scene, so that painting
// and scrolling cost what is on screen, not what the conversation holds.
// A row laid out for the first time moves the rows below it; the view keeps
// the bottom when it was there, and otherwise the row it showed first, and
// looks again until what it shows is all laid out.
void ChatLog::updateVisibleLines()
{
    if (m_vLines.empty() || m_bPlacing)
        return;
    m_bPlacing = true;
    const bool followBottom = isAtBottom();
    constexpr int kMaxPasses = 8;
    for (int pass = 0; pass < kMaxPasses && PlaceVisibleRows(followBottom); ++pass) { }
    m_bPlacing = false;
}

// One look at the visible part; true when a row was laid out, which may
// have changed what the view shows.
bool ChatLog::PlaceVisibleRows(bool followBottom)
{
    const QRect visible = visibleSceneRect();
    const int first = int(FirstLineEndingAtOrBelow(visible.top()) - m_vLines.cbegin());
    const ChatLinePtr anchor = m_lVisibleLines.isEmpty() ? nullptr : m_lVisibleLines.first();
    const qreal anchorTop = anchor ? anchor->bounds().top() : 0.0;
    const qreal width = usableWidth();
    QList<ChatLinePtr> shown;
    bool laidOut = false;
    int row = first;
    qreal y = row < lineCount() ? m_vLines[row]->bounds().top() : 0.0;
    for (; row < lineCount() && y < visible.bottom(); ++row) {
        const ChatLinePtr& line = m_vLines[row];
        line->moveTopTo(y);
        shown.append(line);
        if (!m_lVisibleLines.removeOne(line)) {
            line->addToScene(m_pScene);
            line->setOnScreen(true);
        }
        if (!line->isLaidOut() || line->layoutWidth() != width) {
            line->layOut(width, QPointF(0, y));
            laidOut = true;
        }
        y = line->bounds().bottom() + kLineSpacing;
    }
    ShiftRowsFrom(row, y);
    for (const ChatLinePtr& line : qAsConst(m_lVisibleLines)) {
        line->setOnScreen(false);
        line->removeFromScene();
    }
    m_lVisibleLines = shown;
    if (!laidOut)
        return false;
    updateSceneRect();
    QScrollBar* bar = verticalScrollBar();
    if (followBottom)
        bar->setValue(bar->maximum());
    else if (anchor && anchor->bounds().top() != anchorTop)
        bar->setValue(bar->value() + qRound(anchor->bounds().top() - anchorTop));
    return true;
}

// Rows row.. go down (or up) so that the first starts at `top`; they are off
// screen, so only their bounds move.
void ChatLog::ShiftRowsFrom(int row, qreal top)
{
    if (row >= lineCount())
        return;
    const qreal delta = top - m_vLines[row]->bounds().top();
    if (delta == 0.0)
        return;
    for (int at = row; at < lineCount(); ++at)
        m_vLines[at]->moveTopTo(m_vLines[at]->bounds().top() + delta);
}

// The shape is chosen here rather than by each cell: a cell's own cursor
// makes the view set the pointer again at every scroll, which on X is a
// round trip per new row while the pointer rests over the chat.
void ChatLog::ShowPointerShape()
{
    if (!viewport()->underMouse())
        return;
    const QPointF scenePos = mapToScene(m_ptPointer);
    const LineIterator it = FirstLineEndingAtOrBelow(scenePos.y());
    ChatLineContent* cell = it != m_vLines.end() && (*it)->bounds().contains(scenePos)
        ? (*it)->cellAtScenePos(scenePos)
        : nullptr;
    if (cell && cell->hasCursor())
        return;
    const Qt::CursorShape shape = qobject_cast<ChatText*>(cell) ? Qt::IBeamCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void ChatLog::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    updateVisibleLines();
}

bool ChatLog::isRelayoutRunning() const
{
    return m_pLayoutTimer->isActive();
}

// The first start of a relayout takes where the user is; a restart while
// it runs keeps that and begins again from the first row.
void ChatLog::forceRelayout()
{
    if (m_vLines.empty())
        return;
    if (!m_pLayoutTimer->isActive()) {
        m_bLayoutStickToBottom = isAtBottom();
        if (!m_lVisibleLines.isEmpty())
            m_pLayoutAnchorLine = m_lVisibleLines.first();
    }
    if (TextExceedsWaitLimit())
        setScene(m_pWaitScene);
    m_dwLayoutNextRow = 0;
    m_pLayoutTimer->start(Timings::Instance().chatRelayoutMs);
    verticalScrollBar()->hide();
}

bool ChatLog::TextExceedsWaitLimit() const
{
    int characters = 0;
    for (const ChatLinePtr& line : m_vLines) {
        for (int column = 0; column < line->columnCount(); ++column)
            characters += line->cellAt(column)->plainText().size();
        if (characters > kWaitSceneTextLimit)
            return true;
    }
    return false;
}

void ChatLog::onWorkerTimeout()
{
    const int next = m_dwLayoutNextRow;
    estimateRows(next, next + kRowsPerBatch, usableWidth());
    m_dwLayoutNextRow = next + kRowsPerBatch;
    if (m_dwLayoutNextRow < lineCount())
        return;
    FinishRelayout();
}

void ChatLog::FinishRelayout()
{
    m_pLayoutTimer->stop();
    setScene(m_pScene);
    updateSceneRect();
    updateVisibleLines();
    PlaceStatusLine();
    updateSelectionRect();
    if (m_bLayoutStickToBottom) {
        scrollToBottom();
    } else if (m_pLayoutAnchorLine) {
        updateSceneRect();
        verticalScrollBar()->setValue(int(m_pLayoutAnchorLine->bounds().top()));
    }
    m_pLayoutAnchorLine.reset();
    verticalScrollBar()->show();
    emit workerTimeoutFinished();
}

void ChatLog::resizeEvent(QResizeEvent* event)
{
    const bool atBottom = isAtBottom();
    if (width() == m_dwLaidOutWidth) {
        QGraphicsView::resizeEvent(event);
        if (atBottom)
            scrollToBottom();
        PlaceWaitLine();
        return;
    }
    m_dwLaidOutWidth = width();
    forceRelayout();
    QGraphicsView::resizeEvent(event);
    PlaceWaitLine();
}

// Rows of pictures the user sends: the picture second, its indicator first.
// The service names an uploaded picture by the file's name.
ChatLine* ChatLog::PendingUpload(const QString& fileName) const
{
    for (const ChatLinePtr& line : m_vLines) {
        if (line->columnCount() != 2)
            continue;
        const auto* image = dynamic_cast<Image*>(line->cellAt(1));
        if (image && image->imageId().isEmpty()
            && image->slidePath().section(QLatin1Char('/'), -1) == fileName)
            return line.get();
    }
    return nullptr;
}

void ChatLog::OnUploadSuccess(const QString& fileName, const QString& imageId)
{
    ChatLine* line = PendingUpload(fileName);
    if (!line)
        return;
    line->cellAt(1)->setImageId(imageId);
    if (auto* spinner = qobject_cast<Spinner*>(line->cellAt(0)))
        spinner->setTransferState(Spinner::TransferDone);
}

// An upload that failed would otherwise look as if it were still going.
void ChatLog::OnUploadFailed(const QString& fileName)
{
    ChatLine* line = PendingUpload(fileName);
    if (!line)
        return;
    if (auto* spinner = qobject_cast<Spinner*>(line->cellAt(0)))
        spinner->setTransferState(Spinner::TransferFailed);
}

void ChatLog::OnDownloadSuccess(int type, const QString& imageId)
{
    if (type == DownloadTypeChatImage) {
        ForEachReceivedPicture(imageId, [](Image* image) { image->normalSizeArrived(); });
        return;
    }
    qDebug() << "into ChatLog::OnDownloadSuccess, and imageId:" << imageId;
    int column = -1;
    if (ChatLine* line = ReceivedPicture(imageId, &column)) {
        static_cast<Image*>(line->cellAt(column))->showDownloadedPicture();
        if (auto* spinner = qobject_cast<Spinner*>(line->cellAt(1 - column)))
            spinner->setTransferState(Spinner::TransferDone);
    }
}

// A thumbnail that cannot be fetched must not look as if it were coming.
void ChatLog::OnDownloadFailed(int type, const QString& imageId)
{
    if (type == DownloadTypeChatImage) {
        ForEachReceivedPicture(imageId, [](Image* image) { image->normalSizeFailed(); });
        return;
    }
    int column = -1;
    if (ChatLine* line = ReceivedPicture(imageId, &column)) {
        static_cast<Image*>(line->cellAt(column))->showBrokenPicture();
        if (auto* spinner = qobject_cast<Spinner*>(line->cellAt(1 - column)))
            spinner->setTransferState(Spinner::TransferFailed);
    }
}

// Every picture with the id: the same picture may show more than once.
void ChatLog::ForEachReceivedPicture(
    const QString& imageId, const std::function<void(Image*)>& visit) const
{
    for (const ChatLinePtr& line : m_vLines) {
        if (line->columnCount() != 2)
            continue;
        for (int at : { 0, 1 }) {
            auto* image = dynamic_cast<Image*>(line->cellAt(at));
            if (image && image->imageId() == imageId)
                visit(image);
        }
    }
}

// The first picture row, in row order, whose picture has the id; its
// picture's column goes to `column`.
ChatLine* ChatLog::ReceivedPicture(const QString& imageId, int* column) const
{
    for (const ChatLinePtr& line : m_vLines) {
        if (line->columnCount() != 2)
            continue;
        for (int at : { 0, 1 }) {
            const auto* image = dynamic_cast<Image*>(line->cellAt(at));
            if (image && image->imageId() == imageId) {
                *column = at;
                return line.get();
            }
        }
    }
    return nullptr;
}
