/*
 * Fills the row of a past lesson and opens its recording on a click; Fill must come before
 * SetupLayout, which shows or hides the buttons by their texts.
 */
#include "lobby/HisSchoolItem.h"

#include "core/WebLink.h"
#include "lobby/HisSchoolList.h"

#include <QPushButton>
#include <QUrl>

HisSchoolItem::HisSchoolItem(QWidget* parent)
    : LessonItem(QStringLiteral("HisSchoolItem"), parent)
{
    connect(m_pAction, &QPushButton::clicked, this, &HisSchoolItem::OnRoomEntry);
}

HisSchoolItem::~HisSchoolItem() = default;

void HisSchoolItem::Fill(const LessonRow& row)
{
    FillCommon(row);
    m_strRecordUrl = row.recordUrl;
    m_bRecorded = row.recorded;
}

void HisSchoolItem::OnRoomEntry()
{
    // The flag decides, not the address: the button stays clickable without a recording.
    if (m_bRecorded)
        WebLink::Open(QUrl(m_strRecordUrl, QUrl::TolerantMode));
}

void HisSchoolItem::SetupLayout(HisSchoolList* list)
{
    LayoutCommon(list->width(), QRect(261, 103, 480, 20));
}
