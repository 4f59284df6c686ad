#pragma once

#include <QList>
#include <QListWidget>

class MarkItem;

// The student's own marks on the chat form's second tab, one row each, the
// hint row always last.
class MarkList : public QListWidget
{
    Q_OBJECT

public:
    static const char kHintText[];

    explicit MarkList(QWidget* parent = nullptr);

    // A mark row goes above the hint row; a hint row goes last.
    void AddMarkItem(MarkItem* item);
    // Removes the row of that mark; the list is laid out again either way.
    void DelMarkItem(const QString& uuid);
    // Lays out every row; an empty list gets its hint row.
    void RefreshUI();

    // The row of that mark, or null.
    MarkItem* ItemOf(const QString& uuid) const;
    const QList<MarkItem*>& Items() const { return m_vMarkItem; }

    // The chat pane's width (0 without one) and a row's: 18 pixels less.
    static int PaneWidth();
    static int RowWidth();

private:
    void SizeRow(int row);

    QList<MarkItem*> m_vMarkItem;
};
