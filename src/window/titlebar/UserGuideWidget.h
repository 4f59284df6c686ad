#pragma once

#include <QStringList>
#include <QWidget>

class DPIWidget4RectPixmap;
class QPushButton;

// The picture guide laid over the whole main window the first time a user
// of either side enters a classroom: the teacher's eight pages or the
// student side's seven, with buttons to the previous and the next page and
// one that ends the guide.
class UserGuideWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int dwCurrentRole READ CurrentRole WRITE SetCurrentRole)

public:
    // 2 selects the teacher's pages; any other value the student side's.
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
