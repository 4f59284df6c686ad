// The chat log's text features: mouse selection inside one cell, selecting
// every row, scrolling while a drag is past an edge, copying, and exporting
// the conversation.

#include "ui/chatArea/ChatLog.h"

#include "ui/chatArea/ChatLineContent.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Added to or taken from the scroll bar's value at each tick of the selection timer.
constexpr int kAutoScrollStep = 10;
const QPointF kWholeCell(-1, -1);

} // namespace

// Needs m_pScene to exist already, since the selection rectangle is added to it here and the scene
// then owns it. The actions are created with empty texts, which retranslateTexts() fills in.
void ChatLog::BuildActions()
{
    m_selectionColor = QColor::fromRgbF(0.23, 0.68, 0.91).lighter(150);
    m_pSelectionRect = new QGraphicsRectItem(QRectF(), nullptr);
    m_pSelectionRect->setPen(QPen(m_selectionColor.darker(120)));
    m_pSelectionRect->setBrush(m_selectionColor);
    // Below the default z value of 0, so the rectangle is painted behind the cells and their text
    // stays readable on top of it.
    m_pSelectionRect->setZValue(-1);
    m_pSelectionRect->hide();
    m_pScene->addItem(m_pSelectionRect);

    m_pCopyAction = new QAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QString(), this);
    m_pCopyAction->setShortcut(QKeySequence::Copy);
    m_pCopyAction->setEnabled(false);
    connect(
        m_pCopyAction, &QAction::triggered, this, [this] { copySelection(QClipboard::Clipboard); });
    addAction(m_pCopyAction);
    m_pExportAction = new QAction(QIcon::fromTheme(QStringLiteral("export-log")), QString(), this);
    connect(m_pExportAction, &QAction::triggered, this, &ChatLog::exportAllMessages);
    addAction(m_pExportAction);
    m_pSelectAllAction
        = new QAction(QIcon::fromTheme(QStringLiteral("edit-select-all")), QString(), this);
    connect(m_pSelectAllAction, &QAction::triggered, this, &ChatLog::selectAllLines);
    auto* copyShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_Insert), this);
    connect(copyShortcut, &QShortcut::activated, this,
        [this] { copySelection(QClipboard::Clipboard); });
}

// Dereferences the actions, so BuildActions() must have run before.
void ChatLog::retranslateTexts()
{
    m_pCopyAction->setText(QStringLiteral("复制"));
    m_pExportAction->setText(QStringLiteral("导出全部消息"));
    m_pSelectAllAction->setText(tr("Select all"));
}

void ChatLog::mousePressEvent(QMouseEvent* event)
{
    QGraphicsView::mousePressEvent(event);
    // With nothing selected there is nothing to copy, so the copy action is hidden;
    // onSelectionChanged() shows it again once there is a selection. A right press over an
    // existing selection keeps that selection.
    if (event->button() == Qt::RightButton && m_dwSelectMode == 0) {
        m_pCopyAction->setVisible(false);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Kept in viewport coordinates: mouseMoveEvent() measures the drag from here, and
        // StartCellSelection() maps it to the scene when the drag begins.
        m_ptPress = event->pos();
        dropSelection();
    }
    // Has to come after dropSelection(): a third press selects a paragraph in here, and dropping
    // afterwards would clear it at once.
    CountClick(event->pos());
}

// A drag selects inside the cell where it began; moving over other rows
// only widens the range of rows it touched.
void ChatLog::mouseMoveEvent(QMouseEvent* event)
{
    QGraphicsView::mouseMoveEvent(event);
    m_ptPointer = event->pos();
    ShowPointerShape();
    const QPointF scenePos = mapToScene(event->pos());
    // A move without the left button ends here, having updated only the pointer's place and shape.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (event->pos().y() < 0)
        m_dwAutoScrollDir = 1;
    else if (event->pos().y() > height())
        m_dwAutoScrollDir = 2;
    else
        m_dwAutoScrollDir = 0;
    // No selection exists yet, so the pointer must first travel further than the drag distance.
    // With a distance of 10, a move of 6 and 4 pixels does not start one, a move of 6 and 5 does.
    // If the press was not on a cell, the mode stays 0 and the next move tries again.
    if (m_dwSelectMode == 0) {
        if ((m_ptPress.toPoint() - event->pos()).manhattanLength()
            > QApplication::startDragDistance())
            StartCellSelection();
        if (m_dwSelectMode == 0) {
            emit selectionChanged();
            return;
        }
    }
    ChatLineContent* cell = cellUnder(scenePos);
    if (!cell)
        return;
    const int row = cell->rowIndex();
    // The selected text follows the pointer only inside the anchor cell; over any other cell it
    // stays as it last was.
    if (row == m_dwAnchorRow && cell->columnIndex() == m_dwAnchorColumn) {
        m_dwSelectMode = 1;
        cell->extendSelectionTo(scenePos);
        m_pSelectionRect->hide();
    }
    // Each side of the anchor is updated on its own, so first <= anchor <= last holds. With the
    // anchor at row 5, moving to row 8 sets last to 8, and a jump to row 3 sets first to 3 and
    // leaves last at 8. Back on row 5 both become 5.
    if (row >= m_dwAnchorRow)
        m_dwLastSelRow = row;
    if (row <= m_dwAnchorRow)
        m_dwFirstSelRow = row;
    updateSelectionRect();
    emit selectionChanged();
}

// Begins at the place of the press, not where the pointer is by now, so the text passed before the
// drag distance was reached is selected too. Sets mode 1 on success and changes nothing when no
// cell is there.
void ChatLog::StartCellSelection()
{
    const QPointF pressPos = mapToScene(m_ptPress.toPoint());
    ChatLineContent* cell = cellUnder(pressPos);
    if (!cell)
        return;
    m_dwAnchorRow = m_dwFirstSelRow = m_dwLastSelRow = cell->rowIndex();
    m_dwAnchorColumn = cell->columnIndex();
    cell->beginSelectionAt(pressPos);
    m_dwSelectMode = 1;
    // An item that took the press would go on receiving the moves of this drag, so its grab is
    // released.
    if (QGraphicsItem* grabber = m_pScene->mouseGrabberItem())
        grabber->ungrabMouse();
}

// The scroll bar clamps the value to its range, so ticks at the top or bottom end have no effect.
void ChatLog::onSelectionTimerTimeout()
{
    QScrollBar* bar = verticalScrollBar();
    if (m_dwAutoScrollDir == 1)
        bar->setValue(bar->value() - kAutoScrollStep);
    else if (m_dwAutoScrollDir == 2)
        bar->setValue(bar->value() + kAutoScrollStep);
}

void ChatLog::mouseReleaseEvent(QMouseEvent* event)
{
    QGraphicsView::mouseReleaseEvent(event);
    m_dwAutoScrollDir = 0;
    // Starting a running timer restarts it, so the interval for the next click counts from the
    // latest release.
    m_pClickTimer->start();
}

void ChatLog::onMultiClickTimeout()
{
    m_dwClickCount = 0;
}

void ChatLog::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (ChatLineContent* cell = cellUnder(mapToScene(event->pos()))) {
        // The cell is handed a fixed point instead of the click's position.
        cell->selectWordAt(kWholeCell);
        m_dwAnchorColumn = cell->columnIndex();
        m_dwAnchorRow = m_dwFirstSelRow = m_dwLastSelRow = cell->rowIndex();
        m_dwSelectMode = 1;
        emit selectionChanged();
    }
    CountClick(event->pos());
}

// The third click within the double-click interval selects the paragraph
// under it.
void ChatLog::CountClick(const QPoint& pos)
{
    ++m_dwClickCount;
    m_ptLastClick = pos;
    // Press, double click and press make three. Further clicks count on to 4 and beyond and select
    // nothing here until onMultiClickTimeout() resets the count.
    if (m_dwClickCount != 3)
        return;
    const QPointF scenePos = mapToScene(m_ptLastClick);
    ChatLineContent* cell = cellUnder(scenePos);
    if (!cell)
        return;
    cell->selectBlockAt(scenePos);
    m_dwAnchorColumn = cell->columnIndex();
    m_dwAnchorRow = m_dwFirstSelRow = m_dwLastSelRow = cell->rowIndex();
    m_dwSelectMode = 1;
    emit selectionChanged();
}

// Clears the rows while the range still names them, then resets the state before emitting, so a
// receiver already sees hasSelection() return false. Without a selection it emits nothing.
void ChatLog::dropSelection()
{
    if (m_dwSelectMode == 0)
        return;
    for (int row = std::max(m_dwFirstSelRow, 0); row <= m_dwLastSelRow && row < lineCount(); ++row)
        m_vLines[row]->clearSelection();
    m_dwAnchorRow = m_dwAnchorColumn = m_dwFirstSelRow = m_dwLastSelRow = -1;
    m_dwSelectMode = 0;
    emit selectionChanged();
    updateSelectionRect();
}

void ChatLog::updateSelectionRect()
{
    // The rectangle belongs to whole-row selection; text selected inside one cell does without it.
    // The range checks protect the row lookups below.
    if (m_dwSelectMode != 2 || m_dwFirstSelRow < 0 || m_dwLastSelRow < 0
        || m_dwLastSelRow >= lineCount()) {
        m_pSelectionRect->hide();
        return;
    }
    // Rows are stacked top to bottom, so uniting the first and last bounds covers the rows between
    // them vertically.
    const QRectF rect
        = m_vLines[m_dwFirstSelRow]->bounds().united(m_vLines[m_dwLastSelRow]->bounds());
    if (rect != m_pSelectionRect->rect()) {
        m_pScene->invalidate(m_pSelectionRect->rect(), QGraphicsScene::AllLayers);
        m_pSelectionRect->setRect(rect);
    }
    m_pSelectionRect->show();
}

// Repaints an existing selection in a paler colour when the view loses focus and in the normal one
// when it returns.
void ChatLog::ApplySelectionFocus(bool focused)
{
    if (m_dwSelectMode == 0)
        return;
    m_pSelectionRect->setBrush(focused ? m_selectionColor : m_selectionColor.lighter(120));
    for (int row = std::max(m_dwFirstSelRow, 0); row <= m_dwLastSelRow && row < lineCount(); ++row)
        m_vLines[row]->setSelectionFocus(focused);
}

void ChatLog::focusInEvent(QFocusEvent* event)
{
    QGraphicsView::focusInEvent(event);
    ApplySelectionFocus(true);
}

void ChatLog::focusOutEvent(QFocusEvent* event)
{
    QGraphicsView::focusOutEvent(event);
    ApplySelectionFocus(false);
}

void ChatLog::selectAllLines()
{
    if (m_vLines.empty())
        return;
    // Clears text selected inside a cell first, as its row range is about to be overwritten.
    dropSelection();
    m_dwSelectMode = 2;
    m_dwFirstSelRow = 0;
    m_dwLastSelRow = lineCount() - 1;
    emit selectionChanged();
    updateSelectionRect();
}

// A row of one cell (a time, a sender or a message) gives that cell's text;
// a row of several gives "[time] sender: message" from the cells it has.
QString ChatLog::LineText(const ChatLine& line) const
{
    if (line.columnCount() == 1)
        return line.firstCellText();
    const auto text = [&line](int column) {
        const ChatLineContent* cell = line.cellAt(column);
        return cell ? cell->plainText() : QString();
    };
    const QString message = text(1);
    // An empty result makes selectionText() skip the row.
    if (message.isEmpty())
        return QString();
    // Sender "Ann", time "10:05" and message "hi" give "[10:05] Ann: hi". All three values go into
    // one arg() call, so a "%3" typed in a name or message is not taken for a placeholder.
    const QString time = text(2);
    return QStringLiteral("[%2] %1: %3")
        .arg(text(0), time.isEmpty() ? tr("pending") : time, message);
}

QString ChatLog::selectionText() const
{
    if (m_dwSelectMode == 1) {
        const ChatLinePtr line = lineAt(m_dwAnchorRow);
        const ChatLineContent* cell = line ? line->cellAt(m_dwAnchorColumn) : nullptr;
        return cell ? cell->selectedText() : QString();
    }
    if (m_dwSelectMode != 2)
        return QString();
    QString result;
    for (int row = m_dwFirstSelRow; row <= m_dwLastSelRow && row < lineCount(); ++row) {
        const QString piece = LineText(*m_vLines[row]);
        if (piece.isEmpty())
            continue;
        // Testing the result rather than the row number avoids blank lines for skipped rows: "a",
        // nothing, "b" gives "a", a line break and "b".
        if (!result.isEmpty())
            result += QLatin1Char('\n');
        result += piece;
    }
    return result;
}

void ChatLog::copySelection(QClipboard::Mode mode)
{
    QClipboard* clipboard = QApplication::clipboard();
    const QString text = selectionText();
    // A null text means there is nothing to copy and leaves the clipboard's content as it was.
    if (clipboard && !text.isNull())
        clipboard->setText(text, mode);
}

// Copy on select: the selection buffer holds what is selected (platforms
// without one ignore it).
void ChatLog::onSelectionChanged()
{
    // Leaves the selection buffer untouched when a selection is dropped, so the text copied last
    // can still be pasted.
    if (m_dwSelectMode == 0)
        return;
    m_pCopyAction->setEnabled(true);
    copySelection(QClipboard::Selection);
    m_pCopyAction->setVisible(true);
}

void ChatLog::exportAllMessages()
{
    const QString path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("导出全部消息"),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
        tr("Text files(*.log *.txt)"));
    // The path is empty when the user cancels the dialog.
    if (path.isEmpty())
        return;
    exportTo(path);
}

// One entry per text message: its sender, six blanks, its text. Times,
// pictures and the senders of pictures leave no trace.
bool ChatLog::exportTo(const QString& path) const
{
    QByteArray text;
    QString header;
    for (const ChatLinePtr& line : m_vLines) {
        const int kind = line->singleCellType();
        if (kind == ChatLineContent::KindSender) {
            header += line->firstCellText();
        } else if (kind == ChatLineContent::KindBody) {
            text += (header + QStringLiteral("      ") + line->firstCellText() + QLatin1Char('\n'))
                        .toUtf8();
            header.clear();
        }
    }
    QFile file(path);
    // Replaces the content of an existing file; the text flag turns each line break into the
    // platform's own.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        qWarning() << "ChatLog: cannot write the exported chat to" << path << file.errorString();
        return false;
    }
    // A full disk takes what is buffered and fails only when it is written
    // out: the export has succeeded only once the file holds every entry.
    if (file.write(text) != text.size() || !file.flush()) {
        qWarning() << "ChatLog: the exported chat could not be written to" << path
                   << file.errorString();
        return false;
    }
    return true;
}
