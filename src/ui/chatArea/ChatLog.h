#pragma once

#include "ui/chatArea/ChatLine.h"

#include <QClipboard>
#include <QGraphicsView>
#include <QList>
#include <QMargins>

#include <functional>
#include <vector>

class ChatLineContent;
class Image;
class QAction;
class QGraphicsRectItem;
class QTimer;

// The scrolling view of a lesson's conversation. Rows are stacked top to
// bottom in a scene and found by bisection over their order, never through
// the scene's index, so appending stays cheap however long the chat grows.
// Only the rows on screen are laid out, are items of the scene and hold
// text documents; the others have an estimated height until they are first
// shown. Rows appended in one turn of the event loop are placed together
// at its end, so a flood of messages costs one layout of what is on screen
// per turn, not one per message. The view follows new rows while the user
// is at the bottom, re-estimates every row in batches when its width
// changes, marks picture rows when their transfers end, and lets the user
// select, copy and export the text (ChatLogSelection.cpp). GUI thread only.
class ChatLog : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ChatLog(QWidget* parent = nullptr);
    ~ChatLog() override;

    // Adds a row at the bottom, placed on screen at the end of the current
    // turn of the event loop (or by placeNewLines()); a null row is ignored.
    void appendLine(const ChatLinePtr& line);
    // Places the rows appended since the last placement now.
    void placeNewLines();
    bool hasNewLines() const;
    // Removes every row.
    void clear();
    // A new font for every row's text; forceRelayout() then shows it.
    void applyFont(const QFont& font);
    int lineCount() const { return int(m_vLines.size()); }
    bool isEmpty() const { return m_vLines.empty(); }
    ChatLinePtr lineAt(int row) const;
    // The bottom row, or null.
    ChatLinePtr lastLine() const;
    // Every row, in row order.
    std::vector<ChatLinePtr> linesCopy() const { return m_vLines; }
    bool isAtBottom() const;
    void scrollToBottom();
    // Older rows above the ones there are (null rows are left out): every
    // row is placed again in batches, and the view comes back to the row
    // it showed; a selection keeps its rows.
    void prependLines(const std::vector<ChatLinePtr>& lines);
    void prependLine(const ChatLinePtr& line);
    // A row kept below the last one, its cells hidden until shown; null
    // takes it away.
    void setStatusLine(const ChatLinePtr& line);
    void setStatusLineVisible(bool visible);
    ChatLinePtr statusLine() const { return m_pStatusLine; }
    // A row for the blank page a long relayout shows, placed in the middle
    // of the view at each resize; a null row is ignored.
    void setWaitLine(const ChatLinePtr& line);
    // Scrolls the row's top to the top of the view; a null row is ignored.
    void scrollToLine(const ChatLinePtr& line);
    // Moves rows first..last (clamped) down by `deltaY` without laying them
    // out again.
    void moveRows(int first, int last, qreal deltaY);
    // The cell under a global or a scene point, or null. A row there that
    // was only estimated is laid out first.
    ChatLineContent* cellAtGlobalPos(const QPoint& globalPos);
    ChatLineContent* cellUnder(const QPointF& scenePos);
    // The rows that meet the visible part, in row order.
    QList<ChatLinePtr> visibleLines() const { return m_lVisibleLines; }
    bool isRelayoutRunning() const;
    bool hasSelection() const { return m_dwSelectMode != 0; }
    QGraphicsScene* lineScene() const { return m_pScene; }

    // Selection, copy and export.
    void selectAllLines();
    void copySelection(QClipboard::Mode mode);
    // Null when nothing is selected.
    QString selectionText() const;
    // Asks for a file and writes the conversation into it.
    void exportAllMessages();
    // Writes the conversation's text messages to `path` as UTF-8, one entry
    // a line; false (and no file) when it cannot be written.
    bool exportTo(const QString& path) const;
    void dropSelection();
    QAction* copyAction() const { return m_pCopyAction; }
    QAction* exportAction() const { return m_pExportAction; }

signals:
    // The selection may have changed.
    void selectionChanged();
    // A relayout has finished.
    void workerTimeoutFinished();
    // A picture's upload ended, by file name. Nothing emits them: the
    // picture rows show how their transfers end.
    void UploadSuccess(const QString& fileName);
    void UploadFailed(const QString& fileName);

public slots:
    // Places every row again for the current width and font, in batches:
    // rows off screen are estimated, the rows on screen then laid out.
    void forceRelayout();
    // A picture the user sent has been uploaded: the first row showing a
    // file of that name, still without an id, takes the id and stops its
    // indicator.
    void OnUploadSuccess(const QString& fileName, const QString& imageId);
    // ... or its upload failed: the indicator shows the refresh picture.
    void OnUploadFailed(const QString& fileName);
    // A received picture has been downloaded (type 32, the thumbnail): its
    // row shows it and stops its indicator. Type 64, the full size, is
    // opened if the user asked for it.
    void OnDownloadSuccess(int type, const QString& imageId);
    // ... or could not be fetched: a thumbnail's indicator shows the refresh
    // picture.
    void OnDownloadFailed(int type, const QString& imageId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private slots:
    void onSelectionTimerTimeout();
    void onWorkerTimeout();
    void onMultiClickTimeout();
    void onSelectionChanged();
    void PlaceNewRows();

private:
    using LineIterator = std::vector<ChatLinePtr>::const_iterator;

    void BuildActions();
    void retranslateTexts();
    qreal usableWidth() const;
    void estimateRows(int first, int last, qreal width);
    void updateSceneRect();
    QRect visibleSceneRect() const;
    void updateVisibleLines();
    bool PlaceVisibleRows(bool followBottom);
    void ShiftRowsFrom(int row, qreal top);
    void ShowPointerShape();
    LineIterator FirstLineEndingAtOrBelow(qreal y) const;
    bool TextExceedsWaitLimit() const;
    ChatLine* PendingUpload(const QString& fileName) const;
    ChatLine* ReceivedPicture(const QString& imageId, int* column) const;
    void ForEachReceivedPicture(
        const QString& imageId, const std::function<void(Image*)>& visit) const;
    void FinishRelayout();
    // Older rows, the status and the wait line (ChatLogLines.cpp).
    void PlaceStatusLine();
    void PlaceWaitLine();
    void ShiftSelectedRows(int rows);
    // Selection (ChatLogSelection.cpp).
    void CountClick(const QPoint& pos);
    void StartCellSelection();
    void updateSelectionRect();
    void ApplySelectionFocus(bool focused);
    QString LineText(const ChatLine& line) const;

    QAction* m_pCopyAction = nullptr;
    QAction* m_pExportAction = nullptr;
    QAction* m_pSelectAllAction = nullptr;
    QGraphicsScene* m_pWaitScene = nullptr;
    QGraphicsScene* m_pScene = nullptr;
    std::vector<ChatLinePtr> m_vLines; // row order: the line at index i has row i
    QList<ChatLinePtr> m_lVisibleLines; // rows that meet the visible part, in order
    ChatLinePtr m_pStatusLine; // below the last row, always in the scene
    ChatLinePtr m_pWaitLine; // in the wait scene
    int m_dwAnchorRow = -1;
    int m_dwAnchorColumn = -1;
    int m_dwFirstSelRow = -1;
    int m_dwLastSelRow = -1;
    QColor m_selectionColor;
    int m_dwSelectMode = 0; // 0 none, 1 inside the anchor cell, 2 whole rows
    QPointF m_ptPress;
    QGraphicsRectItem* m_pSelectionRect = nullptr;
    QTimer* m_pAutoScrollTimer = nullptr;
    QTimer* m_pLayoutTimer = nullptr;
    QTimer* m_pClickTimer = nullptr;
    QTimer* m_pPlaceTimer = nullptr; // places the rows appended in a turn
    bool m_bNewLinesFollowBottom = false;
    bool m_bPlacing = false;
    QPoint m_ptPointer; // the pointer's last place over the viewport
    int m_dwAutoScrollDir = 0; // 0 none, 1 up, 2 down
    int m_dwClickCount = 0;
    QPoint m_ptLastClick;
    int m_dwLayoutNextRow = 0;
    bool m_bLayoutStickToBottom = false;
    ChatLinePtr m_pLayoutAnchorLine;
    int m_dwLaidOutWidth = -1; // the log's width the rows were laid out for
    const QMargins m_margins { 10, 10, 10, 10 };
    static constexpr qreal kLineSpacing = 5.0;
};
