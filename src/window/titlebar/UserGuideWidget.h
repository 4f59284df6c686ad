#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

class DPIWidget4RectPixmap;
class QPushButton;

// The guide laid over the whole main window the first time a user of
// either side enters a classroom: the teacher's eight pages or the student
// side's seven. Each page dims the window but for a frame around the part
// it explains, found in the window as it is now, and puts its card (the
// page's picture) with the buttons to the previous and the next page and
// the one that ends the guide beside the frame, never on it.
class UserGuideWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int dwCurrentRole READ CurrentRole WRITE SetCurrentRole)

public:
    // Only the teacher's value (2) is special: assistants and students
    // share one set of pages.
    enum Role
    {
        RoleStudentSide = 1,
        RoleTeacherSide = 2
    };

    // The widgets of the main window that the part named `area` ("board",
    // "list", "left", "video", "chat", "toolbar", "devices", "back") is
    // made of; the page frames the visible ones together.
    using TargetFinder = std::function<QList<QWidget*>(const QString& area)>;

    explicit UserGuideWidget(QWidget* parent = nullptr);

    void SetTargetFinder(TargetFinder finder) { m_findTargets = std::move(finder); }

    int CurrentRole() const { return m_dwCurrentRole; }
    // Chooses the pages of `role` and shows the first.
    void SetCurrentRole(int role);
    // Lays the guide over the main window at its size now, on the first page.
    void ShowGuide();
    // Takes the main window's size again, places the frame and the card for
    // the window's parts as they are laid out now, and lies over them all.
    void FollowWindow();
    int CurrentPage() const { return m_dwCurrentPage; }
    QStringList PagePaths() const { return m_vPagePath; }
    QString ShownPage() const;
    QPushButton* LastPageButton() const { return m_pLastPage; }
    QPushButton* NextPageButton() const { return m_pNextPage; }
    QPushButton* ExitButton() const { return m_pExitGuide; }
    QWidget* Card() const;
    // The frame of the page shown, in the guide's coordinates; empty when
    // the part it explains is not on screen.
    QRect FrameRect() const { return m_frame; }
    QString PageArea() const { return m_vPageArea.value(m_dwCurrentPage); }

signals:
    // The user put the guide away ("退出引导", on any page, the last one
    // included).
    void Closed();

public slots:
    void OnClickedLastPage();
    void OnClickedNextPage();
    void OnClickedExit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(int page);
    QRect TargetRect() const;
    void PlaceFrameAndCard();
    void StyleExitButton(bool lastPage);
    // The page's part, the widgets between it and the window, and the
    // window are watched: any of them moved, resized, shown or hidden (by
    // whatever lays the window out) re-frames the page once.
    void Watch();
    void StopWatching();
    void ReframeSoon();

    int m_dwCurrentPage = 0;
    int m_dwCurrentRole = RoleStudentSide;
    QStringList m_vPagePath;
    QStringList m_vPageArea; // the part each page explains
    TargetFinder m_findTargets;
    QRect m_frame;
    QList<QPointer<QWidget>> m_watched;
    bool m_bReframePending = false;
    DPIWidget4RectPixmap* m_pImage;
    QPushButton* m_pLastPage;
    QPushButton* m_pNextPage;
    QPushButton* m_pExitGuide;
};
