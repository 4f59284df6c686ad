#pragma once

#include <QList>
#include <QListWidget>

class LessonItem;

// A lobby list of lessons: a frameless list view that owns its rows and
// sizes itself into the lobby page's list area. The kinds of list differ in
// their height and in the ends of their scroll bar.
class LessonList : public QListWidget
{
    Q_OBJECT

public:
    ~LessonList() override;

    void AddItem(LessonItem* row);
    // Forgets the rows; the view disposes of them.
    void ClearItems();
    int RowCount() const { return m_vItems.size(); }

public slots:
    // Hands an arrived lesson picture to the first row of that lesson.
    void OnImageDownloadFinished(const QString& key);
    // Places the list in `container` and lays out every row.
    virtual void OnUpdateUI(QWidget* container);

protected:
    // `scrollBarEnds`: the room above and below the scroll bar's track.
    LessonList(int scrollBarEnds, QWidget* parent);

    LessonItem* RowAt(int index) const { return m_vItems.value(index); }
    // The list's height in `container` for its rows.
    virtual int ListHeight(const QWidget& container) const = 0;
    // Sizes and places one row for the list's width.
    virtual void LayoutRow(LessonItem* row) = 0;

    // Around every row of the view.
    static constexpr int kSpacing = 2;

private:
    QList<LessonItem*> m_vItems;
};
