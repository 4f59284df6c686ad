#pragma once

#include "lobby/LessonList.h"

class SchoolItem;

// The lobby's list of upcoming lessons: as tall as its rows, up to the
// lobby page's list area.
class SchoolList : public LessonList
{
    Q_OBJECT

public:
    explicit SchoolList(QWidget* parent = nullptr);
    ~SchoolList() override;

    SchoolItem* Row(int index) const;

protected:
    int ListHeight(const QWidget& container) const override;
    void LayoutRow(LessonItem* row) override;
};
