#pragma once

#include <QStringList>
#include <QWidget>

class DPIWidget4RectPixmap;
class QPushButton;

// A first-visit tour of the classroom, drawn over the main window so the
// pictures line up with the real controls beneath. Teachers have more
// controls than students, hence eight pages against seven; the user can
// step back and forth or leave at any page.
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

    explicit UserGuideWidget(QWidget* parent = nullptr);

    int CurrentRole() const { return m_dwCurrentRole; }
    // Chooses the pages of `role` and shows the first.
    void SetCurrentRole(int role);
    // Lays the guide over the main window at its size now, on the first page.
    void ShowGuide();
    int CurrentPage() const { return m_dwCurrentPage; }
    QStringList PagePaths() const { return m_vPagePath; }
    QString ShownPage() const;
    QPushButton* LastPageButton() const { return m_pLastPage; }
    QPushButton* NextPageButton() const { return m_pNextPage; }
    QPushButton* ExitButton() const { return m_pExitGuide; }

public slots:
    void OnClickedLastPage();
    void OnClickedNextPage();

private:
    void ShowPage(int page);
    void StyleExitButton(bool lastPage);

    int m_dwCurrentPage = 0;
    int m_dwCurrentRole = RoleStudentSide;
    QStringList m_vPagePath;
    DPIWidget4RectPixmap* m_pImage;
    QPushButton* m_pLastPage;
    QPushButton* m_pNextPage;
    QPushButton* m_pExitGuide;
};
