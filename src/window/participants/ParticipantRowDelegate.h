#pragma once

#include <QStyledItemDelegate>

class UserList;

// Draws the participant rows of the list. Each row keeps its widgets (the
// row's state and what tests and popups read), but they are not placed in
// the list: the delegate draws the row's widgets into the row's cell when
// the cell is painted. A widget placed per row made every insertion lay out
// the whole list and move every row, so filling a school's list took
// minutes; painted, a row costs the list nothing until it is on screen.
class ParticipantRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ParticipantRowDelegate(UserList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;

private:
    UserList* m_pList;
};
