#pragma once

#include "lobby/LessonItem.h"

class QLabel;
class SchoolList;

// One upcoming lesson in the lobby: the enter button, the hint that entry
// opens an hour before the start, and a link to the lesson's web page.
class SchoolItem : public LessonItem
{
    Q_OBJECT

public:
    explicit SchoolItem(QWidget* parent = nullptr);
    ~SchoolItem() override;

    // Takes the texts, styles and addresses the row shows.
    void Fill(const LessonRow& row);
    // Sizes and places the children for the list's width.
    void SetupLayout(SchoolList* list);

public slots:
    void OnRoomEntry();
    void OnRoomDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EntryOpen() const;

    bool m_bLeave = false;
    qint64 m_startTm = 0;
    QString m_strDetailsUrl;
    QLabel* m_pHint;
};
