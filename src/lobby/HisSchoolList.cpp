#include "lobby/HisSchoolList.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/SchoolEntryWidget.h"

#include <QDebug>
#include <QEvent>
#include <QScrollBar>

#include <climits>

namespace {

// The strip under the list where the pager sits.
constexpr int kPagerStrip = 30;

SchoolEntryWidget* Lobby()
{
    return qobject_cast<SchoolEntryWidget*>(Nexus::GetPane(Nexus::Pane::SchoolEntryWidget));
}

} // namespace

HisSchoolList::HisSchoolList(QWidget* parent)
    : LessonList(0, parent)
{
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HisSchoolList::OnSliderMoved);
    installEventFilter(this);
}

HisSchoolList::~HisSchoolList() = default;

HisSchoolItem* HisSchoolList::Row(int index) const
{
    return qobject_cast<HisSchoolItem*>(RowAt(index));
}

int HisSchoolList::ListHeight(const QWidget& container) const
{
    // At most a page of the size the other users' whole list is counted in.
    ProfileSettings* settings = Nexus::GetSettings();
    const int rowPitch = LessonItem::kHeight + 2 * kSpacing;
    const int largest = settings ? settings->m_dwHistoryPageSize * rowPitch : INT_MAX;
    return qMax(0, qMin(container.height() - kPagerStrip, largest));
}

void HisSchoolList::LayoutRow(LessonItem* row)
{
    if (auto* past = qobject_cast<HisSchoolItem*>(row))
        past->SetupLayout(this);
}

void HisSchoolList::OnUpdateUI(QWidget* container)
{
    qDebug() << "into HisSchoolList::OnUpdateUI";
    LessonList::OnUpdateUI(container);
    // Where the rows now stand decides, not the scroll bar's moves while
    // they were replaced (emptied, the list counts as being at its end).
    // A page whose rows all fit has its end in view without any scrolling:
    // its pager shows, or a short last page would keep the user there.
    if (container && count() > 0) {
        doItemsLayout();
        OnSliderMoved(verticalScrollBar()->value());
    }
    qDebug() << "exit HisSchoolList::OnUpdateUI";
}

void HisSchoolList::OnSliderMoved(int value)
{
    if (value == verticalScrollBar()->maximum()) {
        ReachEnd();
        return;
    }
    if (!m_bAtEnd)
        return;
    if (SchoolEntryWidget* lobby = Lobby())
        emit lobby->HideBtnList4HistoryCourse();
    m_bAtEnd = false;
}

void HisSchoolList::ReachEnd()
{
    qDebug() << "into HisSchoolList::OnSliderMoved and has gone to the end";
    m_bAtEnd = true;
    if (SchoolEntryWidget* lobby = Lobby())
        emit lobby->ShowBtnList4HistoryCourse();
}

bool HisSchoolList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        QScrollBar* bar = verticalScrollBar();
        if (event->type() == QEvent::Enter && bar->isHidden())
            bar->show();
        else if (event->type() == QEvent::Leave && bar->isVisible())
            bar->hide();
    }
    return LessonList::eventFilter(watched, event);
}
