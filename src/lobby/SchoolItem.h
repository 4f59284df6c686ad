#pragma once

#include "lobby/LessonRow.h"

#include <QWidget>

class DPIWidget4RectPixmap;
class QLabel;
class QPushButton;
class SchoolList;

// One upcoming lesson in the lobby: picture, name, group tag, time,
// teacher, the enter button and a link to the lesson's web page.
class SchoolItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 180;

    explicit SchoolItem(QWidget* parent = nullptr);
    ~SchoolItem() override;

    // Takes the texts, styles and addresses the row shows.
    void Fill(const LessonRow& row);
    // Sizes and places the children for the list's width.
    void SetupLayout(SchoolList* list);
    QString SessionId() const { return m_strSessionId; }

public slots:
    void OnRoomEntry();
    void OnRoomDetails();
    void OnDownloadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EntryOpen() const;

    bool m_bLeave = false;
    qint64 m_startTm = 0;
    QString m_strDetailsUrl;
    QString m_strSessionId;
    QString m_strHeadPath;

    DPIWidget4RectPixmap* m_pPicture;
    QPushButton* m_pTag;
    QLabel* m_pTime;
    QLabel* m_pTimeCaption;
    QLabel* m_pTitle;
    QLabel* m_pTeacher;
    QLabel* m_pHint;
    QPushButton* m_pEnter;
    QPushButton* m_pDetails;
};
