#pragma once

#include "lobby/LessonList.h"

class HisSchoolItem;

// The lobby's list of past lessons, one page at a time. It tells the lobby
// page when its end is in view, so that the pager under it shows, and shows
// its scroll bar only while the pointer is over it.
class HisSchoolList : public LessonList
{
    Q_OBJECT

public:
    explicit HisSchoolList(QWidget* parent = nullptr);
    ~HisSchoolList() override;

    HisSchoolItem* Row(int index) const;

public slots:
    void OnUpdateUI(QWidget* container) override;
    // The scroll bar moved: the end came into view or left it.
    void OnSliderMoved(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    int ListHeight(const QWidget& container) const override;
    void LayoutRow(LessonItem* row) override;

private:
    void ReachEnd();

    bool m_bAtEnd = false;
};
