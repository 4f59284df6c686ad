/*
 * Gives LessonList the height and row layout for SchoolItem rows; a row of another type comes back
 * from Row() as null and is left alone by LayoutRow().
 */
#include "lobby/SchoolList.h"

#include "lobby/SchoolItem.h"

namespace {

// Room above and below the scroll bar's track.
constexpr int kScrollBarEnds = 9;

} // namespace

SchoolList::SchoolList(QWidget* parent)
    : LessonList(kScrollBarEnds, parent)
{ }

SchoolList::~SchoolList() = default;

SchoolItem* SchoolList::Row(int index) const
{
    return qobject_cast<SchoolItem*>(RowAt(index));
}

int SchoolList::ListHeight(const QWidget& container) const
{
    // No rows give height 0.
    return qMin(count() * (LessonItem::kHeight + 2 * kSpacing), container.height());
}

void SchoolList::LayoutRow(LessonItem* row)
{
    if (auto* upcoming = qobject_cast<SchoolItem*>(row))
        upcoming->SetupLayout(this);
}
