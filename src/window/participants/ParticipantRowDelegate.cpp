#include "window/participants/ParticipantRowDelegate.h"

#include "window/participants/UserItem.h"
#include "window/participants/UserList.h"

#include <QPainter>
#include <QPixmap>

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
    // Rendered apart and then drawn: a widget rendered straight into the
    // viewport's painter lands where the window's backing store puts the
    // viewport, not where the painter's own coordinates say.
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPixmap picture(row->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    row->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->drawPixmap(option.rect.topLeft(), picture);
}
