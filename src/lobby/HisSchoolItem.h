#pragma once

#include "lobby/LessonItem.h"

class HisSchoolList;

// One past lesson in the lobby: the lesson as an upcoming row shows it, with
// a replay button that opens the lesson's recording in the browser. It has
// no details link: the details button stays without text, so it is hidden
// rather than left as a blank area that opens the recording.
class HisSchoolItem : public LessonItem
{
    Q_OBJECT

public:
    explicit HisSchoolItem(QWidget* parent = nullptr);
    ~HisSchoolItem() override;

    // Takes the texts, styles and the recording the row shows.
    void Fill(const LessonRow& row);
    // Sizes and places the children for the list's width.
    void SetupLayout(HisSchoolList* list);

public slots:
    // Opens the recording when there is one; a pale button stays silent.
    void OnRoomEntry();

private:
    QString m_strRecordUrl;
    bool m_bRecorded = false;
};
