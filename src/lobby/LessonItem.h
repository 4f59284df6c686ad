#pragma once

#include "lobby/LessonRow.h"

#include <QWidget>

class DPIWidget4RectPixmap;
class QLabel;
class QPushButton;

// What every lesson row of the lobby shows: picture, group tag, time,
// lesson name, teacher, the row's main button (on the right) and a details
// link under it. The kinds of row differ in what the buttons do and in the
// place of the time.
class LessonItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 180;

    ~LessonItem() override;

    QString SessionId() const { return m_strSessionId; }

public slots:
    // The lesson picture is in its file: show it.
    void OnDownloadFinished();

protected:
    LessonItem(const QString& objectName, QWidget* parent);

    // Takes the texts and styles every kind of row shows.
    void FillCommon(const LessonRow& row);
    // Sizes the row to `width` and places the children; the time label
    // goes to `timeGeometry`. A button without text is hidden.
    void LayoutCommon(int width, const QRect& timeGeometry);

    // The red look the main button is built with.
    void RestoreActionStyle();

    QPushButton* m_pAction; // the row's main button
    QPushButton* m_pDetails; // the link under it

private:
    QString m_strSessionId;
    QString m_strHeadPath;

    DPIWidget4RectPixmap* m_pPicture;
    QPushButton* m_pTag;
    QLabel* m_pTime;
    QLabel* m_pTimeCaption;
    QLabel* m_pTitle;
    QLabel* m_pTeacher;
};
