/*
 * Runs one row of the upcoming lessons, from filling it to entering the lesson or opening its
 * details page. Filling keeps the start time, leave flag and page template, which the hover and
 * click handlers read later. Hovering the action button either restores its style or shows a hint,
 * depending on the clock, while a click asks the data layer for the room by session id.
 */
#include "lobby/SchoolItem.h"

#include "app/Nexus.h"
#include "core/WebLink.h"
#include "data/DataManager.h"
#include "lobby/SchoolEntryWidget.h"
#include "lobby/SchoolList.h"
#include "lobby/SchoolWebLink.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Lessons up to the end of 2019 (Beijing time) could be entered at most an
// hour before their start.
constexpr qint64 kRowEarlyEntryCutOff = 1577807999;
constexpr qint64 kEntryWindowSeconds = 3600;

} // namespace

SchoolItem::SchoolItem(QWidget* parent)
    : LessonItem(QStringLiteral("SchoolItem"), parent)
    , m_pHint(new QLabel(this))
{
    m_pHint->setStyleSheet(
        QStringLiteral("color: #ffffff;border-radius: 4px;background-color:rgba(0,0,0,0.7);"
                       "font:16px Microsoft YaHei;"));
    m_pHint->setAlignment(Qt::AlignCenter);
    m_pHint->setText(QStringLiteral("课前1小时才能进入哦~"));
    connect(m_pAction, &QPushButton::clicked, this, &SchoolItem::OnRoomEntry);
    connect(m_pDetails, &QPushButton::clicked, this, &SchoolItem::OnRoomDetails);
    // Enter and Leave go to the button itself, so the row sees them only through a filter.
    m_pAction->installEventFilter(this);
}

SchoolItem::~SchoolItem() = default;

void SchoolItem::Fill(const LessonRow& row)
{
    FillCommon(row);
    m_strDetailsUrl = row.pageTemplate;
    m_startTm = row.startTm;
    m_bLeave = row.onLeave;
    if (m_bLeave) {
        // Nothing to press: no hand, and no hover turning it red again.
        m_pAction->setCursor(Qt::ArrowCursor);
        m_pAction->setEnabled(false);
        m_pAction->removeEventFilter(this);
    }
}

// Only starts up to the cut-off are held to the window. A start of 1577800000 is closed at
// 1577796000, 4000 seconds ahead, and opens at 1577796400, exactly 3600 ahead.
bool SchoolItem::EntryOpen() const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return m_startTm > kRowEarlyEntryCutOff || now >= m_startTm
        || m_startTm - now <= kEntryWindowSeconds;
}

bool SchoolItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pAction && event->type() == QEvent::Enter) {
        if (EntryOpen()) {
            // Once open it stays open: the check is not made again.
            RestoreActionStyle();
            m_pAction->removeEventFilter(this);
        } else {
            m_pHint->show();
        }
    } else if (watched == m_pAction && event->type() == QEvent::Leave && m_pHint->isVisible()) {
        m_pHint->hide();
    }
    // Passed on in each case, so the button still handles its own hover.
    return LessonItem::eventFilter(watched, event);
}

void SchoolItem::OnRoomEntry()
{
    if (m_bLeave)
        return;
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->RoomEntry(SessionId());
}

void SchoolItem::OnRoomDetails()
{
    // The cast gives null if the pane is absent or of another type; the link is then resolved with
    // an empty profile.
    auto* lobby = qobject_cast<SchoolEntryWidget*>(Nexus::GetPane(Nexus::Pane::SchoolEntryWidget));
    WebLink::Open(SchoolWebLink::Resolve(
        m_strDetailsUrl, lobby ? lobby->SchoolProfile() : QString(), SessionId()));
}

void SchoolItem::SetupLayout(SchoolList* list)
{
    LayoutCommon(list->width(), QRect(270, 103, 400, 20));
    m_pHint->setGeometry(584, 15, 184, 32);
    // Hidden explicitly, since a child widget otherwise appears when its row is shown.
    m_pHint->hide();
}
