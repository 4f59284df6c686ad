#pragma once

#include <QFrame>
#include <QString>

class DPIWidget4RoundPixmap;
class QLabel;
class QPushButton;

// Keeps the video pane from sitting empty before any camera is on: it shows
// who teaches the lesson (round avatar, name) and how many likes it has. The
// Player holds it and shows or hides it; it is made without a parent and
// becomes the pane's child when it is first shown.
class TeacherInfo : public QFrame
{
    Q_OBJECT

public:
    // `pane` is the video pane it fills (not its parent).
    explicit TeacherInfo(QWidget* pane);

    void SetLikeCount(int count);
    DPIWidget4RoundPixmap* Avatar() const { return m_pAvatar; }
    QLabel* NameLabel() const { return m_pName; }
    QPushButton* LikeCount() const { return m_pLikeCount; }
    QPushButton* LikeButton() const { return m_pLikeButton; }
    // The like button drawn as the like picture, full once the own like was
    // given. The panel keeps its text "赞" unless this is asked for.
    void StyleLikeButton(bool liked);

signals:
    void UpdateUI();

public slots:
    void OnUpdateUI();
    void OnShowTeacherInfo();
    void OnHideTeacherInfo();
    void OnCleanUp();
    // The teacher's avatar file arrived: shown, or fetched again when it
    // cannot be read (a few times at most).
    void OnDownloadFinished();

private:
    void BuildLayout();

    QWidget* m_pPane;
    DPIWidget4RoundPixmap* m_pAvatar;
    QLabel* m_pName;
    QPushButton* m_pLikeCount;
    QPushButton* m_pLikeButton;
    // Unreadable avatar files fetched again, and for which teacher.
    QString m_strRetriedTeacher;
    int m_dwAvatarRetries = 0;
};
