#include "window/participants/ParticipantRowDelegate.h"

#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"

#include <QPainter>

ParticipantRowDelegate::ParticipantRowDelegate(UserList* list)
    : QStyledItemDelegate(list)
    , m_pList(list)
{
}

// The cell's background (the grey under the pointer) first, as the list
// draws it behind every item, then the row's widgets over it.
void ParticipantRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    UserItem* row = m_pList->RowAt(index);
    if (!row)
        return;
    m_pList->PlaceRow(row, option.rect.topLeft());
    row->render(painter, option.rect.topLeft(), QRegion(), QWidget::DrawChildren);
}
