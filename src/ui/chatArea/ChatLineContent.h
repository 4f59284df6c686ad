#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>
#include <QString>

// One cell of a chat row: a graphics item of the chat log's scene, placed
// by its row (ChatLine) and selected through the log. The kinds (type())
// tell the log and the rows what a cell is: 1 time, 2 sender of a text (and
// every picture), 4 sender of a picture (and every loading indicator), 8 a
// message body. Everything here runs on the GUI thread.
class ChatLineContent : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum Kind
    {
        KindTime = 1,
        KindSender = 2, // the sender of a text message
        KindImage = 2, // every picture
        KindImageSender = 4, // the sender of a picture
        KindSpinner = 4, // every loading indicator
        KindBody = 8,
    };

    ChatLineContent();

    // The width of the cell's column; a cell that keeps its own size
    // ignores it.
    virtual void applyWidth(qreal width) = 0;
    int type() const override { return 0; }

    // Selection by the log's mouse handling; cells without text ignore it.
    virtual void beginSelectionAt(const QPointF& scenePos);
    virtual void extendSelectionTo(const QPointF& scenePos);
    virtual void clearSelection();
    virtual void selectWordAt(const QPointF& scenePos);
    virtual void selectBlockAt(const QPointF& scenePos);
    virtual void setSelectionFocus(bool focused);
    // Whether the point lies over the cell's selected text.
    virtual bool isInsideSelection(const QPointF& scenePos) const;
    virtual QString selectedText() const;

    // A new font for the cell's text; it shows from the cell's next layout.
    virtual void applyFont(const QFont& font);
    virtual QFont cellFont() const { return m_font; }
    virtual QString plainText() const;
    // The ascent of the first text line, so that a row can put its cells on
    // one baseline.
    virtual qreal baselineAscent() const;
    // The log tells a cell when its row enters or leaves the visible part.
    virtual void setOnScreen(bool onScreen);
    // A cheap guess of the cell's height in a column of `width`, for rows
    // that are not on screen and so not laid out; the default is the
    // height the cell has now, right for cells that keep their own size.
    virtual qreal estimatedHeight(qreal width) const;
    // The row's width or font changed while the row is off screen: the
    // cell's last layout no longer holds and is redone when it is shown.
    virtual void markStale();

    // The chat picture the cell belongs to (empty until known).
    void setImageId(const QString& id) { m_strImageId = id; }
    QString imageId() const { return m_strImageId; }
    bool isFinished() const { return m_bFinished; }
    void setFinished(bool finished) { m_bFinished = finished; }

    void setGridIndex(int row, int column);
    int rowIndex() const { return m_dwRow; }
    int columnIndex() const { return m_dwColumn; }

protected:
    // The compiled-in pictures of the cells are shared by path: many rows
    // show the same loading or like picture, and it is read once. A file
    // that cannot be read, or is over the picture budget, gives an empty
    // picture.
    static QPixmap CachedPixmap(const QString& path);

    QFont m_font;

private:
    QString m_strImageId;
    bool m_bFinished = false;
    int m_dwRow = -1;
    int m_dwColumn = -1;
};
